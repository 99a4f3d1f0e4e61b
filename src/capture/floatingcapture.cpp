#include "capture/floatingcapture.h"

#include "capture/captureeditor.h"
#include "capture/voicecapture.h"
#include "capture/voiceinput.h"
#include "journal/projectmatcher.h"
#include "journal/quicksyntax.h"
#include "journal/store.h"
#include "journal/threadschedule.h"
#include "journal/uuidtext.h"
#include "platform/settings.h"
#include "ui/accessibility.h"
#include "ui/projectsuggestions.h"

#include <QDateEdit>

namespace kesu {

namespace {

const QString ambiguousProject = QStringLiteral("Several projects match. Press Tab to choose, then Enter.");

} // namespace

FloatingCapture::CardLook FloatingCapture::cardLook(bool glass, bool reduceTransparency)
{
    return CaptureCardLook::forSettings(glass, reduceTransparency);
}

FloatingCapture::FloatingCapture(Store &store, VoiceCapture &voice, Settings &settings, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_voice(voice)
    , m_settings(settings)
{
    buildView();

    connect(m_editor, &CaptureEditor::textEdited, this, &FloatingCapture::setDraft);
    connect(m_editor, &CaptureEditor::focusChanged, this, &FloatingCapture::setFocused);
    connect(m_editor, &CaptureEditor::save, this, &FloatingCapture::save);
    connect(m_editor, &CaptureEditor::cancel, this, &FloatingCapture::dismissRequested);
    connect(m_suggestions, &ProjectSuggestions::selectionChanged, this, &FloatingCapture::setProjectBinding);
    connect(m_continueOn, &QDateEdit::dateChanged, this, &FloatingCapture::pickContinueDate);

    connect(&m_store, &Store::projectsChanged, this, &FloatingCapture::refresh);
    connect(&m_store, &Store::errorChanged, this, &FloatingCapture::refresh);
    connect(&m_voice, &VoiceCapture::isRecordingChanged, this, &FloatingCapture::refresh);
    connect(&m_voice, &VoiceCapture::isPreparingChanged, this, &FloatingCapture::refresh);
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        if (key == SettingKeys::captureDraft.key || key == SettingKeys::captureProject.key ||
            key == SettingKeys::captureManualProject.key || key == SettingKeys::captureGlass.key ||
            key == SettingKeys::threadIncludeWeekends.key)
            refresh();
    });

    updateType();
    refresh();
}

FloatingCapture::~FloatingCapture()
{
    // The row stops a dictation it owns as it goes, and this view reacts to
    // the engine: let that happen while the view is still whole.
    delete m_voiceInput;
}

// ---- State ----

bool FloatingCapture::glass() const
{
    return m_settings.flag(SettingKeys::captureGlass);
}

void FloatingCapture::setGlass(bool glass)
{
    m_settings.setFlag(SettingKeys::captureGlass, glass);
    refresh();
}

void FloatingCapture::setReduceTransparency(bool reduce)
{
    m_reduceTransparency = reduce;
    update();
}

QString FloatingCapture::draft() const
{
    return m_settings.text(SettingKeys::captureDraft);
}

void FloatingCapture::setDraft(const QString &text)
{
    if (text == draft())
        return;
    // Written with every key: the file follows a little later.
    m_settings.setText(SettingKeys::captureDraft, text, Settings::Write::soon);
    m_routingError.reset();
    updateType();
    refresh();
}

QString FloatingCapture::project() const
{
    return m_settings.text(SettingKeys::captureProject);
}

bool FloatingCapture::manuallySelectedProject() const
{
    return m_settings.flag(SettingKeys::captureManualProject);
}

std::optional<Project> FloatingCapture::activeProject() const
{
    return ProjectMatcher::captureProject(draft(), m_store.projects(), project(), manuallySelectedProject());
}

QString FloatingCapture::projectBinding() const
{
    const std::optional<Project> active = activeProject();
    return active ? uuidText(active->id) : QString();
}

void FloatingCapture::setProjectBinding(const QString &projectID)
{
    pickProject(projectID);
}

void FloatingCapture::setProjectChoice(const QString &projectID, bool manual)
{
    m_settings.setText(SettingKeys::captureProject, projectID);
    m_settings.setFlag(SettingKeys::captureManualProject, manual);
}

Kind FloatingCapture::effectiveKind() const
{
    return QuickSyntax::parse(draft()).kind.value_or(m_kind);
}

QDateTime FloatingCapture::now() const
{
    return dateTimeFrom(m_store.now());
}

QDateTime FloatingCapture::continuationDate() const
{
    if (m_continueDate)
        return m_continueDate->startOfDay(QTimeZone::systemTimeZone());
    return ThreadSchedule::nextDate(now(), m_settings.flag(SettingKeys::threadIncludeWeekends));
}

void FloatingCapture::pickKind(Kind kind)
{
    // While dictation writes the draft, a pick could be undone by the next
    // partial transcript bringing a removed flag back.
    if (m_voice.isBusy())
        return;
    const QuickSyntax parsed = QuickSyntax::parse(draft());
    m_lastShortcutKind.reset();
    m_kind = kind;
    if (parsed.kind)
        setDraft(parsed.text);
    refresh();
}

void FloatingCapture::pickProject(const QString &projectID)
{
    if (m_voice.isBusy())
        return;
    setProjectChoice(projectID, true);
    refresh();
}

void FloatingCapture::pickContinueDate(const QDate &day)
{
    if (!day.isValid())
        return;
    m_continueDate = day;
    refresh();
}

void FloatingCapture::updateType()
{
    const QuickSyntax parsed = QuickSyntax::parse(draft());
    if (parsed.kind) {
        m_kind = *parsed.kind;
        m_lastShortcutKind = parsed.kind;
        return;
    }
    if (!m_lastShortcutKind || m_kind != *m_lastShortcutKind)
        return;
    // The flag that set the type was deleted.
    m_kind = Kind::note;
    m_lastShortcutKind.reset();
}

void FloatingCapture::setFocused(bool focused)
{
    m_focused = focused;
    refresh();
}

void FloatingCapture::panelOpened()
{
    m_focused = true;
    // An empty draft starts afresh; a draft carries its project into the new opening.
    if (draft().isEmpty())
        setProjectChoice(QString(), false);
    refresh();
}

void FloatingCapture::save()
{
    if (m_voice.isBusy())
        return;
    const QString text = draft();
    const QuickSyntax parsed = QuickSyntax::parse(text);
    const qsizetype found = ProjectMatcher::matches(text, m_store.projects()).size();
    const std::optional<Project> project = activeProject();
    if (!project && !manuallySelectedProject() && found >= 2) {
        m_routingError = ambiguousProject;
        refresh();
        return;
    }

    Kind kind = m_kind;
    QString body = text;
    if (parsed.kind) {
        kind = *parsed.kind;
        body = QuickSyntax::removingProjectPrefix(parsed.text, project);
    }
    const QDateTime date = kind == Kind::resume ? continuationDate() : now();
    const std::optional<QUuid> projectID = project ? std::optional(project->id) : std::nullopt;
    // A refusal or a failed write leaves everything as it was; the store shows why.
    if (!m_store.add(body, kind, dateStampFrom(date), projectID))
        return;

    m_kind = Kind::note;
    m_lastShortcutKind.reset();
    m_continueDate.reset();
    setProjectChoice(QString(), false);
    setDraft(QString());
    refresh();
    // The panel closes at once; a screen reader still hears what became of the text.
    announceDone(this, QStringLiteral("Saved to your journal"));
    Q_EMIT dismissRequested();
}

} // namespace kesu
