/*
 * Runs a modal sheet for writing a journal entry in one of three modes chosen from its inputs:
 * refining an existing entry, adding a next step under a parent, or creating a new one. The
 * constructor seeds working copies of the text, link, image, date and project from the entry, the
 * parent or the caller. build then creates the widgets, and refresh first shows the state. Edits
 * reach the m_ fields through small pick and set methods, most of which end in refresh, which
 * pushes the fields back into the widgets and decides whether Save is enabled. save checks the
 * link and the text, then updates or adds in the store, and closes the sheet only when the store
 * call succeeds.
 */
#include "window/sheets/entryeditor.h"

#include "capture/voicecapture.h"
#include "capture/voiceinput.h"
#include "journal/quicksyntax.h"
#include "journal/store.h"
#include "journal/threadschedule.h"
#include "journal/uuidtext.h"
#include "platform/filepicker.h"
#include "platform/settings.h"
#include "ui/accessibility.h"
#include "ui/datefield.h"
#include "ui/longtextedit.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/projectpicker.h"
#include "ui/projectsuggestions.h"
#include "ui/sheetparts.h"
#include "ui/symbolwidgets.h"
#include "ui/textlines.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kesu {

namespace {

namespace Text {
// The sheet's user-visible strings, shared by labels and accessible names so both read the same.
const QString from = QStringLiteral("From: ");
const QString continueOn = QStringLiteral("Continue on ");
const QString linkPlaceholder = QStringLiteral("Link to a page or file (optional)");
const QString attachImage = QStringLiteral("Attach image…");
const QString linkFile = QStringLiteral("Link a file…");
const QString imageAttached = QStringLiteral("Image attached");
const QString remove = QStringLiteral("Remove");
const QString save = QStringLiteral("Save");
const QString badLink = QStringLiteral("Use a full https:// link or choose a local file.");
const QString date = QStringLiteral("Date");
const QString text = QStringLiteral("Text");
} // namespace Text

// Lists each extension in both cases, so a file such as PHOTO.JPG is offered alongside photo.jpg.
const QStringList imageFilters = {
    QStringLiteral("Images (*.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.heic *.HEIC *.heif *.HEIF)")};

// The inner width used in build is sheetWidth minus padding on both sides: 620 − 2 × 28 = 564
// pixels, used for the text area, the message and the parent excerpt.
constexpr int sheetWidth = 620;
constexpr int padding = 28;
// Pixel bounds that fitTextArea clamps the text area's height to.
constexpr int textMinHeight = 100;
constexpr int textMaxHeight = 180;

// The text cut to whole lines of the width, the last one ending in "…".
// The lines before it are kept as laid out here: the shorter text would
// wrap otherwise where it held a run too long to wrap at words.
QString firstLines(const QString &text, const QFont &font, int width, int lines)
{
    const TextLines shown = TextLines::layout(text, font, width, lines);
    // Text that fits in the given number of lines comes back unchanged.
    if (!shown.cut)
        return text;
    QString head;
    for (qsizetype i = 0; i + 1 < shown.lines.size(); ++i)
        head += shown.lines.at(i) + QLatin1Char('\n');
    // The last line restarts where the layout began it and takes the rest of the text with
    // whitespace collapsed. The appended " …" marks the cut before elided fits it to the width.
    const QString tail = text.mid(shown.starts.last()).simplified();
    return head + TextLines::elided(tail + QStringLiteral(" …"), font, width);
}

// An existing entry means refine whether or not a parent is given. A parent alone means next step,
// and neither means create.
EditorMode modeOf(const std::optional<Entry> &entry, const std::optional<Entry> &parent)
{
    if (entry)
        return EditorMode::refine;
    return parent ? EditorMode::nextStep : EditorMode::create;
}

} // namespace

EntryEditor::EntryEditor(Store &store, VoiceCapture &voice, Settings &settings, FilePicker &picker,
                         std::optional<Entry> entry, std::optional<Entry> parent, Kind initialKind,
                         std::optional<QUuid> projectID, DateStamp date, bool projectIsPreset, QWidget *parentWidget)
    : QDialog(parentWidget)
    , m_store(store)
    , m_voice(voice)
    , m_settings(settings)
    , m_picker(picker)
    , m_entry(std::move(entry))
    , m_parent(std::move(parent))
    , m_projectIsPreset(projectIsPreset)
    , m_mode(modeOf(m_entry, m_parent))
    , m_kind(editorKind(m_entry ? m_entry->kind : initialKind))
{
    // Project precedence: the entry's own project, else the caller's projectID, else the parent's
    // project.
    std::optional<QUuid> project = projectID;
    if (m_entry) {
        m_textValue = m_entry->text;
        m_link = m_entry->link.value_or(QString());
        m_imageName = m_entry->imageName;
        m_date = dateTimeFrom(m_entry->date);
        if (m_entry->projectID)
            project = m_entry->projectID;
    } else {
        m_date = dateTimeFrom(date);
        // A new continuation starts on the next thread date after the given one, with the
        // include-weekends setting passed along.
        if (initialKind == Kind::resume)
            m_date = ThreadSchedule::nextDate(m_date, m_settings.flag(SettingKeys::threadIncludeWeekends));
    }
    if (!project && m_parent)
        project = m_parent->projectID;
    // From here on the project is held as text, the form that the pickers and suggestions take;
    // save parses it back.
    m_project = uuidText(project);

    // Window-modal, so it blocks only the window it belongs to.
    setWindowModality(Qt::WindowModal);
    // build must run before refresh, because refresh uses every widget pointer that build sets.
    build();
    refresh();
}

EntryEditor::~EntryEditor()
{
    // The row gives up a dictation it owns while the sheet is still whole.
    delete m_voiceInput;
    m_voiceInput = nullptr;
}

void EntryEditor::build()
{
    QVBoxLayout *column = sheetColumn(*this, padding);
    const int inner = sheetWidth - 2 * padding;

    m_title = new PlainLabel(QString(), serifFont(27), Palette::ink(), this);
    column->addWidget(m_title);

    // Only a next step shows its parent's text, cut to three lines of the inner width. modeOf
    // guarantees m_parent is set in this mode.
    if (m_mode == EditorMode::nextStep) {
        const QFont callout = textFont(TextStyle::callout);
        auto *from = new PlainLabel(firstLines(Text::from + m_parent->text, callout, inner, 3), callout,
                                    Palette::secondary(), this);
        from->setObjectName(QStringLiteral("parentText"));
        from->setWordWrap(true);
        column->addWidget(from);
    }

    m_textArea = new LongTextEdit(this);
    m_textArea->setObjectName(QStringLiteral("entryText"));
    m_textArea->setAccessibleName(Text::text);
    m_textArea->setFont(systemFont(17));
    m_textArea->setTabChangesFocus(true);
    m_textArea->setFixedWidth(inner);
    m_textArea->setText(m_textValue);
    // Starting the cursor at the top shows the beginning of a long existing text.
    m_textArea->moveCursor(QTextCursor::Start);
    // The filter tracks the text area's focus, which decides in refresh whether the suggestions
    // take Tab.
    m_textArea->installEventFilter(this);
    connect(m_textArea, &LongTextEdit::textEdited, this, [this] {
        const QString typed = m_textArea->text();
        // Comparing with m_textValue skips flag parsing and the suggestions when the text is
        // unchanged. The area is refitted either way.
        if (typed != m_textValue) {
            m_textValue = typed;
            textChanged();
        }
        fitTextArea();
    });
    column->addWidget(m_textArea);

    m_suggestions = new ProjectSuggestions(m_store, this);
    // Automatic choice only where the caller left the project open.
    m_suggestions->setAutoSelect(!m_entry && !m_projectIsPreset);
    m_suggestions->setSelection(m_project);
    connect(m_suggestions, &ProjectSuggestions::selectionChanged, this, &EntryEditor::pickProject);
    column->addWidget(m_suggestions);

    auto *pickers = new QHBoxLayout;
    m_projectPicker = new ProjectPicker(m_store, m_project, this);
    connect(m_projectPicker, &ProjectPicker::selectionChanged, this, &EntryEditor::pickProject);
    pickers->addWidget(m_projectPicker);
    m_typePicker = kindPicker(this);
    // The combo's row indexes captureKinds, and refresh maps m_kind back to a row the same way.
    connect(m_typePicker, &QComboBox::activated, this, [this](int row) { pickKind(captureKinds.at(row)); });
    pickers->addWidget(m_typePicker);
    m_datePicker = new DateField(this);
    m_datePicker->setAccessibleName(Text::date);
    m_datePicker->setCalendarPopup(true);
    m_datePicker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    // refresh sets this date under a signal blocker, so that update does not come back here as a
    // pick.
    connect(m_datePicker, &QDateEdit::userDateChanged, this, &EntryEditor::pickDay);
    pickers->addWidget(m_datePicker);
    pickers->addStretch();
    column->addLayout(pickers);

    m_continue = new PlainLabel(QString(), textFont(TextStyle::caption), Palette::secondary(), this);
    m_continue->setObjectName(QStringLiteral("continueOn"));
    column->addWidget(m_continue);

    m_linkField = new QLineEdit(this);
    m_linkField->setObjectName(QStringLiteral("linkField"));
    m_linkField->setPlaceholderText(Text::linkPlaceholder);
    m_linkField->setAccessibleName(Text::linkPlaceholder);
    m_linkField->setText(m_link);
    // The link field writes straight to m_link without a refresh; the link is only checked when
    // saving.
    connect(m_linkField, &QLineEdit::textEdited, this, [this](const QString &typed) { m_link = typed; });
    column->addWidget(m_linkField);

    auto *files = new QHBoxLayout;
    auto *attach = new QPushButton(Text::attachImage, this);
    styleButton(attach, ButtonStyle::bordered);
    connect(attach, &QPushButton::clicked, this, &EntryEditor::attachImage);
    files->addWidget(attach);
    auto *linkFileButton = new QPushButton(Text::linkFile, this);
    styleButton(linkFileButton, ButtonStyle::bordered);
    connect(linkFileButton, &QPushButton::clicked, this, &EntryEditor::linkFile);
    files->addWidget(linkFileButton);
    m_imageRow = new QWidget(this);
    auto *imageRow = new QHBoxLayout(m_imageRow);
    imageRow->setContentsMargins(6, 0, 0, 0);
    auto *attached = new SymbolLabel(QStringLiteral("photo"), Text::imageAttached, TextStyle::caption, m_imageRow);
    attached->setColor(Palette::ink());
    imageRow->addWidget(attached);
    m_remove = new QPushButton(Text::remove, m_imageRow);
    styleButton(m_remove, ButtonStyle::bordered);
    connect(m_remove, &QPushButton::clicked, this, &EntryEditor::removeImage);
    imageRow->addWidget(m_remove);
    files->addWidget(m_imageRow);
    files->addStretch();
    column->addLayout(files);

    // The voice row reads the current text through the first callback and writes dictation back
    // through setText, which refits, reparses and refreshes as typing does.
    m_voiceInput = new VoiceInput(
        m_voice, m_settings, [this] { return m_textValue; }, [this](const QString &written) { setText(written); },
        this);
    column->addWidget(m_voiceInput);

    m_message = new PlainLabel(QString(), textFont(TextStyle::callout), Palette::error(), this);
    m_message->setObjectName(QStringLiteral("sheetMessage"));
    m_message->setWordWrap(true);
    m_message->setFixedWidth(inner);
    column->addWidget(m_message);

    const SheetButtons buttons = addSheetButtons(*this, column, Text::save);
    m_cancel = buttons.cancel;
    m_save = buttons.confirm;
    // Return breaks a line in the text, so the key that saves from there is told.
    m_save->setToolTip(QStringLiteral("Ctrl+Return"));
    m_save->setAccessibleDescription(QStringLiteral("Ctrl+Return"));
    connect(m_save, &QPushButton::clicked, this, &EntryEditor::save);

    // The store's error and the recording and preparing states all feed refresh: they drive the
    // message and whether the text and Save are enabled.
    connect(&m_store, &Store::errorChanged, this, &EntryEditor::refresh);
    connect(&m_voice, &VoiceCapture::isRecordingChanged, this, &EntryEditor::refresh);
    connect(&m_voice, &VoiceCapture::isPreparingChanged, this, &EntryEditor::refresh);

    // Seeds the suggestions with the opening text and sizes the area to it; the edited handler
    // keeps both current afterwards.
    m_suggestions->setText(m_textValue);
    fitTextArea();
}

// ---- State ----

void EntryEditor::setText(const QString &text)
{
    // An unchanged text returns early, so the voice row writing the same text again does nothing.
    if (text == m_textValue)
        return;
    m_textValue = text;
    {
        // The blocker keeps any signal that the area sends on setText from reaching the handler in
        // build, which would otherwise run textChanged a second time.
        const QSignalBlocker quiet(m_textArea);
        m_textArea->setText(text);
    }
    fitTextArea();
    textChanged();
}

void EntryEditor::textChanged()
{
    // A single type flag in the text picks the type; the text stays as typed.
    const std::optional<Kind> flagged = QuickSyntax::parse(m_textValue).kind;
    // Because an equal kind is skipped, typing on after a resume flag moves the date only once,
    // not on every key.
    if (flagged && *flagged != m_kind)
        pickKind(*flagged);
    m_suggestions->setText(m_textValue);
    refresh();
}

void EntryEditor::pickKind(Kind kind)
{
    if (kind == m_kind)
        return;
    const Kind before = m_kind;
    m_kind = kind;
    kindChanged(before);
}

void EntryEditor::kindChanged(Kind)
{
    // A new continuation moves on from the day then shown, every time it is picked.
    if (m_kind == Kind::resume && m_mode != EditorMode::refine)
        moveToNextThreadDay();
    refresh();
}

void EntryEditor::moveToNextThreadDay()
{
    m_date = ThreadSchedule::nextDate(m_date, m_settings.flag(SettingKeys::threadIncludeWeekends));
}

void EntryEditor::pickProject(const QString &project)
{
    // Writing the choice into both the picker and the suggestions keeps them in step, whichever of
    // them made it.
    m_project = project;
    m_projectPicker->setSelection(project);
    m_suggestions->setSelection(project);
}

void EntryEditor::setLink(const QString &link)
{
    m_link = link;
    // Comparing first avoids resetting the field, and its cursor, when it already holds this text.
    if (m_linkField->text() != link)
        m_linkField->setText(link);
}

void EntryEditor::pickDay(const QDate &day)
{
    // An invalid day, or the day already shown, changes nothing. A new day keeps the time of day
    // and the zone, so 14:30 on the 3rd becomes 14:30 on the 5th.
    if (!day.isValid() || day == m_date.date())
        return;
    m_date = QDateTime(day, m_date.time(), m_date.timeZone());
    refresh();
}

// ---- Actions ----

void EntryEditor::save()
{
    // Saving is ignored while voice capture is busy, matching the disabled Save button that
    // refresh sets.
    if (m_voice.isBusy())
        return;
    // A message of an earlier attempt must not hide what this one brings.
    m_validation.reset();
    // The project handed to editorBody is absent when m_project does not parse or names no stored
    // project.
    const EditorBody body = editorBody(m_textValue, m_kind, m_store.project(parseUuid(m_project)));
    const LinkInput link = checkLinkInput(m_link);
    // A refused link stops the save, and its message is shown by refresh in place of the store's
    // error.
    if (!link.accepted) {
        m_validation = Text::badLink;
        refresh();
        return;
    }
    // A flag alone leaves nothing to keep; the store would refuse it without a word.
    if (body.text.trimmed().isEmpty()) {
        refresh();
        return;
    }
    const std::optional<QUuid> projectID = parseUuid(m_project);
    const DateStamp date = dateStampFrom(m_date);
    bool saved = false;
    if (m_entry) {
        const std::optional<QString> imageName = m_imageName;
        // An existing entry is rewritten from the sheet's working copies, with the text trimmed.
        // Fields not named here are left as they were.
        saved = m_store.update(*m_entry, [&](Entry &stored) {
            stored.text = body.text.trimmed();
            stored.kind = body.kind;
            stored.projectID = projectID;
            stored.date = date;
            stored.link = link.link;
            stored.imageName = imageName;
        });
    } else {
        // A new entry records the parent's id when there is one, which ties a next step to it.
        saved = m_store.add(body.text, body.kind, date, projectID,
                            m_parent ? std::optional(m_parent->id) : std::nullopt, link.link, m_imageName);
    }
    // Only a successful store call closes the sheet. Otherwise refresh shows whatever error the
    // store reports, and the inputs stay as typed.
    if (saved) {
        accept();
        return;
    }
    refresh();
}

void EntryEditor::attachImage()
{
    const std::optional<QString> path = m_picker.openFile(imageFilters);
    // A cancelled or empty pick leaves the sheet unchanged.
    if (!path || path->isEmpty())
        return;
    // The wait cursor covers attachImageFile, which runs synchronously here. A failed attach keeps
    // any earlier image name.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const std::optional<QString> name = m_store.attachImageFile(*path);
    QGuiApplication::restoreOverrideCursor();
    if (name)
        m_imageName = name;
    refresh();
}

void EntryEditor::linkFile()
{
    const std::optional<QString> path = m_picker.openFile();
    if (!path || path->isEmpty())
        return;
    // The local path is stored as a fully encoded file URL, so a space in the path becomes %20.
    // setLink also shows the link in the field.
    setLink(QUrl::fromLocalFile(*path).toString(QUrl::FullyEncoded));
}

void EntryEditor::removeImage()
{
    // Only the sheet forgets the image; the stored entry changes only when Save runs.
    m_imageName.reset();
    refresh();
}

// ---- Keys, focus and going away ----

void EntryEditor::reject()
{
    // Cancelling stops any voice capture before the dialog closes.
    m_voice.stop();
    QDialog::reject();
}

void EntryEditor::keyPressEvent(QKeyEvent *event)
{
    // The text area keeps Return for its line breaks; everywhere else it saves.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return reaching the dialog saves only when Save is enabled. It is consumed either way,
        // so QDialog's default-button handling never runs.
        if (m_save->isEnabled())
            save();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void EntryEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus is set after the base class shows the sheet, so typing can start at once.
    m_textArea->setFocus(Qt::OtherFocusReason);
}

void EntryEditor::hideEvent(QHideEvent *event)
{
    m_voice.stop();
    QDialog::hideEvent(event);
}

bool EntryEditor::eventFilter(QObject *watched, QEvent *event)
{
    // m_focused mirrors the text area's focus. The event is not consumed, and is passed on to
    // QDialog's filter.
    if (watched == m_textArea && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        m_focused = event->type() == QEvent::FocusIn;
        refresh();
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Showing the state ----

void EntryEditor::fitTextArea()
{
    // The document height is read as a line count and multiplied by the line spacing, then
    // margins, frame and 4 spare pixels are added and the sum is clamped to 100–180. For example,
    // 3 lines at 20 px with margin 4 and frame 1 give 60 + 8 + 2 + 4 = 74, which is raised to 100.
    const qreal lines = m_textArea->document()->size().height();
    const QFontMetrics metrics(m_textArea->font());
    const int content = qRound(lines * metrics.lineSpacing()) + 2 * int(m_textArea->document()->documentMargin()) +
                        2 * m_textArea->frameWidth() + 4;
    const int height = qBound(textMinHeight, content, textMaxHeight);
    // Resizing only on a change avoids relayout for keys that keep the height.
    if (m_textArea->height() != height || m_textArea->minimumHeight() != height)
        m_textArea->setFixedHeight(height);
}

void EntryEditor::refresh()
{
    const bool busy = m_voice.isBusy();
    m_title->setText(editorTitle(m_mode, m_kind));
    // The sheet's title names it for assistive technology.
    setWindowTitle(m_title->text());

    m_textArea->setEnabled(!busy);
    m_suggestions->setAcceptsTab(m_focused && !busy);

    // The kind's position in captureKinds is the combo row, the reverse of the mapping in build.
    const qsizetype row = std::find(captureKinds.begin(), captureKinds.end(), m_kind) - captureKinds.begin();
    if (m_typePicker->currentIndex() != row) {
        const QSignalBlocker quiet(m_typePicker);
        m_typePicker->setCurrentIndex(int(row));
    }
    if (m_datePicker->date() != m_date.date()) {
        const QSignalBlocker quiet(m_datePicker);
        m_datePicker->setDate(m_date.date());
    }
    m_continue->setVisible(m_kind == Kind::resume);
    // The continuation line is filled every time but shown only for resume, with the date in the
    // locale's long format.
    m_continue->setText(Text::continueOn + QLocale().toString(m_date.date(), QLocale::LongFormat));

    m_imageRow->setVisible(m_imageName.has_value());

    // A message from the last save attempt wins over the store's error until the next save clears
    // it.
    const std::optional<QString> message = m_validation ? m_validation : m_store.error();
    showAnnounced(m_message, message);

    // Not trimmed(): that copies a long text ending in a space on every key.
    const bool blank = std::all_of(m_textValue.cbegin(), m_textValue.cend(), [](QChar c) { return c.isSpace(); });
    // Save needs non-blank text and idle voice capture. A text holding only a flag passes here,
    // but save still stops on it.
    m_save->setEnabled(!blank && !busy);
}

} // namespace kesu
