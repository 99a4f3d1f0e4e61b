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

#include <algorithm>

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
    m_draft = m_settings.text(SettingKeys::captureDraft);
    buildView();

    connect(m_editor, &CaptureEditor::textEdited, this, &FloatingCapture::setDraft);
    connect(m_editor, &CaptureEditor::focusChanged, this, &FloatingCapture::setFocused);
    connect(m_editor, &CaptureEditor::save, this, &FloatingCapture::save);
    connect(m_editor, &CaptureEditor::cancel, this, &FloatingCapture::dismissRequested);
    connect(m_suggestions, &ProjectSuggestions::selectionChanged, this, &FloatingCapture::setProjectBinding);
    connect(m_continueOn, &QDateEdit::dateChanged, this, &FloatingCapture::pickContinueDate);

    connect(&m_store, &Store::projectsChanged, this, [this] {
        m_matches.reset();
        refresh();
    });
    connect(&m_store, &Store::errorChanged, this, &FloatingCapture::refresh);
    connect(&m_voice, &VoiceCapture::isRecordingChanged, this, &FloatingCapture::refresh);
    connect(&m_voice, &VoiceCapture::isPreparingChanged, this, &FloatingCapture::refresh);
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        if (key == SettingKeys::captureDraft.key) {
            if (m_writingDraft)
                return;
            draftChanged(m_settings.text(SettingKeys::captureDraft));
        }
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
    return m_draft;
}

void FloatingCapture::setDraft(const QString &text)
{
    if (text == m_draft)
        return;
    draftChanged(text);
    // Written with every key: the file follows a little later.
    m_writingDraft = true;
    m_settings.setText(SettingKeys::captureDraft, text, Settings::Write::soon);
    m_writingDraft = false;
    m_routingError.reset();
    updateType();
    refresh();
}

void FloatingCapture::draftChanged(const QString &text)
{
    m_draft = text;
    m_parsed.reset();
    m_matches.reset();
}

const QuickSyntax &FloatingCapture::parsedDraft() const
{
    if (!m_parsed)
        m_parsed = QuickSyntax::parse(m_draft);
    return *m_parsed;
}

const QList<ProjectMatch> &FloatingCapture::draftMatches() const
{
    if (!m_matches)
        m_matches = ProjectMatcher::matches(m_draft, m_store.projects());
    return *m_matches;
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
    if (manuallySelectedProject())
        return ProjectMatcher::captureProject({}, m_store.projects(), project(), true);
    if (const std::optional<ProjectMatch> match = ProjectMatcher::automaticMatch(draftMatches()))
        return match->project;
    return std::nullopt;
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

void FloatingCapture::setProjectChoice(const QString &projectID, bool manual, Settings::Write when)
{
    m_settings.setText(SettingKeys::captureProject, projectID, when);
    m_settings.setValue(SettingKeys::captureManualProject.key, manual, when);
}

Kind FloatingCapture::effectiveKind() const
{
    return parsedDraft().kind.value_or(m_kind);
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
    // A copy: setting the draft forgets the reading of the old one.
    const QuickSyntax parsed = parsedDraft();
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

void FloatingCapture::settleInterruptedSave(const Store &store, Settings &settings)
{
    if (!settings.contains(SettingKeys::captureSavingDraft.key) || store.readOnly())
        return;
    const std::optional<QUuid> id = parseUuid(settings.text(SettingKeys::captureSavingEntry));
    const QList<Entry> &entries = store.entries();
    // A capture is appended, so it is found from the end at once.
    const bool saved =
        id && std::any_of(entries.crbegin(), entries.crend(), [&](const Entry &entry) { return entry.id == *id; });
    if (!saved)
        settings.setText(SettingKeys::captureDraft, settings.text(SettingKeys::captureSavingDraft),
                         Settings::Write::soon);
    settings.remove(SettingKeys::captureSavingEntry.key, Settings::Write::soon);
    settings.remove(SettingKeys::captureSavingDraft.key);
}

void FloatingCapture::updateType()
{
    const QuickSyntax &parsed = parsedDraft();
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
    const QString text = m_draft;
    const QuickSyntax parsed = parsedDraft();
    const qsizetype found = draftMatches().size();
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

    // The draft leaves the settings file before the entry reaches the
    // journal, set aside with the id its entry will have: whenever the
    // program dies, the text is then in one place only, the journal or
    // (settled at the next start) the draft. The settings are written as the
    // journal is, and land just before it: one sync takes both to the disk.
    const QUuid entryID = QUuid::createUuid();
    m_writingDraft = true;
    m_settings.setText(SettingKeys::captureSavingDraft, text, Settings::Write::soon);
    m_settings.setText(SettingKeys::captureSavingEntry, uuidText(entryID), Settings::Write::soon);
    m_settings.setText(SettingKeys::captureDraft, QString(), Settings::Write::soon);
    m_writingDraft = false;
    bool saved = false;
    {
        Settings::Staged aside = m_settings.stage();
        saved = m_store.add(body, kind, dateStampFrom(date), projectID, std::nullopt, std::nullopt, std::nullopt,
                            std::nullopt, entryID, [&aside] { aside.land(); });
    }
    m_writingDraft = true;
    m_settings.remove(SettingKeys::captureSavingEntry.key, Settings::Write::soon);
    m_settings.remove(SettingKeys::captureSavingDraft.key, Settings::Write::soon);
    // A refusal or a failed write leaves everything as it was, on disk too;
    // the store shows why.
    if (!saved)
        m_settings.setText(SettingKeys::captureDraft, text);
    m_writingDraft = false;
    if (!saved)
        return;

    m_kind = Kind::note;
    m_lastShortcutKind.reset();
    m_continueDate.reset();
    // Written with the panel's frame as it closes, in one write.
    setProjectChoice(QString(), false, Settings::Write::soon);
    setDraft(QString());
    refresh();
    // The panel closes at once; a screen reader still hears what became of the text.
    announceDone(this, QStringLiteral("Saved to your journal"));
    Q_EMIT dismissRequested();
}

} // namespace kesu
