/*
 * Builds and runs the window-modal review sheet for one fetched excerpt. The constructor copies
 * the excerpt's text and project into its own fields. build() lays out the explanation, editor,
 * project suggestions, project and type pickers, error line and buttons. refresh() is the one
 * place that brings the error line, the Keep button and the suggestions' Tab handling up to date
 * with those fields. Edits, picks and the service's and store's error signals all feed into the
 * fields and refresh(); keep() hands the result to FetchService::accept and closes the sheet only
 * when that call succeeds.
 */
#include "fetch/view/fetchedreview.h"

#include "fetch/fetchlists.h"
#include "fetch/fetchservice.h"
#include "journal/store.h"
#include "journal/uuidtext.h"
#include "ui/accessibility.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/projectpicker.h"
#include "ui/projectsuggestions.h"
#include "ui/sheetparts.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesu {

namespace {

namespace Text {
const QString title = QStringLiteral("What should Kesu keep?");
const QString aboutReport =
    QStringLiteral("This is an AI report, not proof of completion. Review and correct it before keeping it.");
const QString aboutExcerpt = QStringLiteral(
    "Edit this excerpt into an idea, observation or actual result. Nothing is marked completed automatically.");
const QString keep = QStringLiteral("Keep in today's journal");
const QString excerpt = QStringLiteral("Excerpt");
} // namespace Text

constexpr int sheetWidth = 590;
constexpr int padding = 28;
constexpr int editorHeight = 190;

} // namespace

FetchedReview::FetchedReview(FetchService &fetch, Store &store, const FetchedIdea &idea, QWidget *parent)
    : QDialog(parent)
    , m_fetch(fetch)
    , m_store(store)
    , m_idea(idea)
    , m_text(idea.text)
    , m_project(uuidText(idea.projectID))
{
    setObjectName(QStringLiteral("fetchedReview"));
    setWindowTitle(Text::title);
    setWindowModality(Qt::WindowModal);
    // build() must run first: refresh() dereferences m_suggestions, m_error and m_keep, which stay
    // null until build() creates them.
    build();
    refresh();
}

void FetchedReview::build()
{
    QVBoxLayout *column = sheetColumn(*this, padding);
    const int inner = sheetWidth - 2 * padding;

    column->addWidget(new PlainLabel(Text::title, serifFont(26), Palette::ink(), this));

    // The explanation depends only on the excerpt's role: "report" gets the AI-report warning, and
    // any other role gets the excerpt wording.
    const bool report = m_idea.role == QStringLiteral("report");
    auto *about = new PlainLabel(report ? Text::aboutReport : Text::aboutExcerpt, textFont(TextStyle::body),
                                 Palette::secondary(), this);
    about->setObjectName(QStringLiteral("explanation"));
    about->setWordWrap(true);
    about->setFixedWidth(inner);
    column->addWidget(about);

    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("reviewText"));
    m_editor->setAccessibleName(Text::excerpt);
    m_editor->setFont(textFont(TextStyle::body));
    m_editor->setTabChangesFocus(true);
    m_editor->setFixedSize(inner, editorHeight);
    setEditorText(m_editor, m_text);
    m_editor->installEventFilter(this);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        const QString typed = m_editor->toPlainText();
        // Skips signals where the plain text equals what is already held, so suggestions and
        // refresh() re-run only when the words themselves change.
        if (typed == m_text)
            return;
        m_text = typed;
        m_suggestions->setText(m_text);
        refresh();
    });
    column->addWidget(m_editor);

    m_suggestions = new ProjectSuggestions(m_store, this);
    // Only the user picks here; the excerpt's own project stays until then.
    m_suggestions->setAutoSelect(false);
    // The suggestions start out showing the excerpt's own project, as does the picker below.
    m_suggestions->setSelection(m_project);
    connect(m_suggestions, &ProjectSuggestions::selectionChanged, this, &FetchedReview::pickProject);
    column->addWidget(m_suggestions);

    auto *pickers = new QHBoxLayout;
    m_picker = new ProjectPicker(m_store, m_project, this);
    connect(m_picker, &ProjectPicker::selectionChanged, this, &FetchedReview::pickProject);
    pickers->addWidget(m_picker);
    m_type = kindPicker(this);
    m_type->setCurrentIndex(0);
    // The row is mapped into captureKinds here. A row outside that list leaves m_kind as it was,
    // which starts as Kind::note.
    connect(m_type, &QComboBox::activated, this, [this](int row) {
        if (row >= 0 && row < int(captureKinds.size()))
            m_kind = captureKinds.at(std::size_t(row));
    });
    pickers->addWidget(m_type);
    pickers->addStretch();
    column->addLayout(pickers);

    m_error = new PlainLabel(QString(), textFont(TextStyle::body), Palette::error(), this);
    m_error->setObjectName(QStringLiteral("sheetMessage"));
    m_error->setWordWrap(true);
    m_error->setFixedWidth(inner);
    column->addWidget(m_error);

    const SheetButtons buttons = addSheetButtons(*this, column, Text::keep);
    m_cancel = buttons.cancel;
    m_keep = buttons.confirm;
    m_keep->setObjectName(QStringLiteral("keep"));
    connect(m_keep, &QPushButton::clicked, this, &FetchedReview::keep);

    // While the sheet is open, an error raised by either service re-runs refresh() so the message
    // line follows it.
    connect(&m_fetch, &FetchService::errorChanged, this, &FetchedReview::refresh);
    connect(&m_store, &Store::errorChanged, this, &FetchedReview::refresh);

    // Seeds the suggestions with the initial text, because the editor was filled before the
    // textChanged handler was connected.
    m_suggestions->setText(m_text);
}

// Both the suggestions and the picker call this. It stores the choice and sets it on both, so they
// show the same project whichever one the user used.
void FetchedReview::pickProject(const QString &project)
{
    m_project = project;
    m_picker->setSelection(project);
    m_suggestions->setSelection(project);
}

bool FetchedReview::keep()
{
    // Whitespace-only text is refused here as well as by the disabled button, because keep() is
    // public and can be called directly.
    if (m_text.trimmed().isEmpty())
        return false;
    // The journal trims what it stores; the text goes as typed.
    if (!m_fetch.accept(m_idea, m_text, m_kind, parseUuid(m_project))) {
        // On refusal, refresh() pulls the service's or store's error into the message line, and
        // the sheet stays open.
        refresh();
        return false;
    }
    // Closes the dialog with Accepted, which is what makes the caller's accepted() handler run.
    accept();
    return true;
}

void FetchedReview::refresh()
{
    // The suggestions take Tab only while the editor holds the focus, as tracked by eventFilter.
    m_suggestions->setAcceptsTab(m_focused);
    // FetchLists::reviewError picks at most one message from the fetch and store errors; with no
    // message, showAnnounced gets an empty optional.
    const std::optional<QString> error = FetchLists::reviewError(m_fetch.error(), m_store.error());
    showAnnounced(m_error, error);
    // Mirrors keep()'s own check: text of "  \n" leaves the button disabled, while "x" enables it.
    m_keep->setEnabled(!m_text.trimmed().isEmpty());
}

void FetchedReview::keyPressEvent(QKeyEvent *event)
{
    // Return never keeps: keeping is only ever the button's. Escape cancels,
    // as the dialog's own handling does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool FetchedReview::eventFilter(QObject *watched, QEvent *event)
{
    // Only the editor's focus changes are tracked; every other widget and event passes straight
    // through.
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        m_focused = event->type() == QEvent::FocusIn;
        refresh();
    }
    // The base result is returned, so the filter never consumes an event itself.
    return QDialog::eventFilter(watched, event);
}

} // namespace kesu
