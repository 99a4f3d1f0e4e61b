/*
 * Builds the sheet that writes a new task card into a list or reworks an existing one, and saves
 * it through TaskBoards. The constructor lays out the heading, the project's name, a title line
 * and a details box, plus a folded, read-only view of the card's source note when a journal entry
 * with that id is found. "Save task" is enabled only while the trimmed title is non-empty. save()
 * edits or adds the card and closes the dialog only when the store reports success, keeping the
 * card's id for savedCard(). Return reaches the sheet through TaskSheet's returnPressed(), while
 * an event filter on the details box catches Ctrl+Return before the box inserts a line break.
 */
#include "tasks/view/taskeditor.h"

#include "journal/store.h"
#include "journal/taskboards.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/symbols.h"
#include "ui/widgets.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kesu {

namespace {

// Tests only for Control, so other modifiers held with it (Ctrl+Shift+Return) still count as the
// command.
bool withCommand(const QKeyEvent &event)
{
    return event.modifiers() & Qt::ControlModifier;
}

} // namespace

// With a card the sheet edits it and prefills both fields; without one it writes a new card into
// columnID. The heading's wording follows the same choice.
TaskEditor::TaskEditor(Store &store, const QUuid &projectID, const QUuid &columnID, const std::optional<TaskCard> &card,
                       QWidget *parent)
    : TaskSheet(store, parent)
    , m_projectID(projectID)
    , m_columnID(columnID)
    , m_card(card)
    , m_heading(
          new PlainLabel(card ? QStringLiteral("Refine the next step.") : QStringLiteral("A next step worth taking."),
                         serifFont(27), Palette::ink()))
    , m_project(new PlainLabel({}, textFont(TextStyle::caption), Palette::secondary()))
    , m_title(new QLineEdit(card ? card->title : QString()))
    , m_details(new QPlainTextEdit)
{
    setFixedWidth(560);
    const std::optional<Project> project = store.project(projectID);
    // Falls back to a generic "Project" when the store no longer knows the project id.
    m_project->setText(project ? project->name : QStringLiteral("Project"));
    setWindowTitle(m_heading->text());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(18);
    // The dialog takes its size from its contents, so unfolding the note grows the sheet instead
    // of squeezing the fields.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_heading->setWordWrap(true);
    layout->addWidget(m_heading);
    layout->addWidget(m_project);

    m_title->setPlaceholderText(QStringLiteral("Task title"));
    m_title->setAccessibleName(QStringLiteral("Task title"));
    // 560 wide minus the 28 + 28 side margins gives 504, the full content width.
    m_title->setMinimumWidth(560 - 56);
    layout->addWidget(m_title);
    auto *detailsLabel = new PlainLabel(QStringLiteral("Details"), textFont(TextStyle::caption), Palette::secondary());
    detailsLabel->setBuddy(m_details);
    layout->addWidget(detailsLabel);
    m_details->setPlainText(card ? card->details : QString());
    m_details->setFixedHeight(170);
    m_details->setAccessibleName(QStringLiteral("Details"));
    // Tab leaves the box instead of typing a tab character, keeping the sheet's tab order usable.
    m_details->setTabChangesFocus(true);
    // Lets eventFilter() see Ctrl+Return before the text box turns it into a new line.
    m_details->installEventFilter(this);
    layout->addWidget(m_details);

    // The note the card came from, archived or not, read-only and folded.
    if (card && card->sourceEntryID) {
        // Linear scan for the source note. If no entry has that id, no toggle is made and
        // noteToggle() stays null; break keeps it to one toggle.
        for (const Entry &entry : store.entries()) {
            if (entry.id != *card->sourceEntryID)
                continue;
            // Heard as expanded or collapsed, not as a check box.
            m_noteToggle = new DisclosureButton(Palette::secondary(), 16);
            m_noteToggle->setText(QStringLiteral("Original note · kept separately"));
            m_noteToggle->setAccessibleName(m_noteToggle->text());
            m_noteToggle->setAutoRaise(true);
            m_note = new QScrollArea;
            m_note->setFrameShape(QFrame::NoFrame);
            m_note->setWidgetResizable(true);
            m_note->setMaximumHeight(140);
            m_note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            auto *text = new PlainLabel(entry.text, textFont(TextStyle::body), Palette::ink());
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            text->setContentsMargins(0, 10, 0, 10);
            text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            m_note->setWidget(text);
            // Starts folded; the toggle's openChanged signal shows or hides it from then on.
            m_note->hide();
            connect(m_noteToggle, &DisclosureButton::openChanged, m_note, &QWidget::setVisible);
            layout->addWidget(m_noteToggle);
            layout->addWidget(m_note);
            break;
        }
    }

    addErrorLabel(layout);
    m_save = addButtons(layout, QStringLiteral("Save task"), ButtonStyle::borderedProminent);
    m_save->setToolTip(QStringLiteral("Ctrl+Return"));

    connect(m_save, &QPushButton::clicked, this, &TaskEditor::save);
    connect(m_title, &QLineEdit::textChanged, this, &TaskEditor::refreshSave);
    // Run once now, so a new card's empty title starts with "Save task" disabled.
    refreshSave();
}

QString TaskEditor::heading() const
{
    return m_heading->text();
}

QString TaskEditor::projectLine() const
{
    return m_project->text();
}

void TaskEditor::refreshSave()
{
    // A title of only spaces, such as "   ", trims to empty and disables saving.
    m_save->setEnabled(!m_title->text().trimmed().isEmpty());
}

void TaskEditor::save()
{
    // editTask answers with a bool, mapped to the card's own id on success, while addTask answers
    // with the new id. Either failure gives nullopt, and the sheet stays open with the store's
    // error shown.
    const std::optional<QUuid> saved =
        m_card ? (TaskBoards(store()).editTask(m_projectID, m_card->id, m_title->text(), m_details->toPlainText())
                      ? std::optional(m_card->id)
                      : std::nullopt)
               : TaskBoards(store()).addTask(m_projectID, m_columnID, m_title->text(), m_details->toPlainText());
    if (!saved)
        return;
    // Set before accept() so handlers of accepted can already read savedCard().
    m_saved = saved;
    accept();
}

void TaskEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // After the base show, so the focus lands on the title each time the sheet appears.
    m_title->setFocus(Qt::OtherFocusReason);
}

void TaskEditor::returnPressed(const QKeyEvent &event)
{
    // Ctrl+Return honours the disabled button. Plain Return in the title calls save() regardless
    // and relies on the store refusing a blank title; plain Return anywhere else does nothing.
    if (withCommand(event)) {
        if (m_save->isEnabled())
            save();
    } else if (m_title->hasFocus()) {
        save();
    }
}

bool TaskEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+Return in the details saves instead of breaking the line.
    if (watched == m_details && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isReturn(*key) && withCommand(*key)) {
            if (m_save->isEnabled())
                save();
            // Swallowed even while saving is disabled, so Ctrl+Return never adds a line. Plain
            // Return still reaches the box and breaks the line.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kesu
