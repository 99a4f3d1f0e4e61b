#include "capture/capturecoordinator.h"

#include "capture/captureeditor.h"
#include "capture/capturepanel.h"
#include "capture/floatingcapture.h"
#include "capture/voicecapture.h"
#include "platform/settings.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace kesu {

namespace {

struct KeyRow
{
    const char16_t *text;
    int code;
};
constexpr KeyRow keyTable[] = {{u"F", 3}, {u"Q", 12}, {u"W", 13}, {u"E", 14}, {u"A", 0},
                               {u"S", 1}, {u"D", 2},  {u"Z", 6},  {u"X", 7}};

// Stored values keep their names, so settings written before read the same;
// the label names the key as a Linux keyboard prints it on its cap.
struct ModifierRow
{
    const char16_t *text;
    int mask;
    const char16_t *keyCap;
};
constexpr ModifierRow modifierTable[] = {{u"Option", 2048, u"Alt"}, {u"Control", 4096, u"Ctrl"}, {u"Command", 256, u"Super"}};

} // namespace

CaptureCoordinator::CaptureCoordinator(Store &store, VoiceCapture &voice, Settings &settings, HotKeyBackend &hotKeys,
                                       ActiveWindowTracker &windows, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_voice(voice)
    , m_settings(settings)
    , m_hotKeys(hotKeys)
    , m_windows(windows)
{
    // The backend may report from inside X event dispatch; the toggle runs
    // as a main-thread task of its own.
    connect(&m_hotKeys, &HotKeyBackend::pressed, this, &CaptureCoordinator::toggle, Qt::QueuedConnection);
    FloatingCapture::settleInterruptedSave(m_store, m_settings);
    registerShortcut();
}

CaptureCoordinator::~CaptureCoordinator() = default;

CaptureCoordinator::Shortcut CaptureCoordinator::resolveShortcut(const QString &key, const QString &modifier)
{
    const KeyRow *k = &keyTable[0];
    for (const KeyRow &row : keyTable) {
        if (key == QStringView(row.text))
            k = &row;
    }
    const ModifierRow *m = &modifierTable[0];
    for (const ModifierRow &row : modifierTable) {
        if (modifier == QStringView(row.text))
            m = &row;
    }
    return Shortcut{HotKey{k->code, m->mask}, QString::fromUtf16(m->keyCap) + u'+' + QString::fromUtf16(k->text)};
}

QStringList CaptureCoordinator::modifierLabels()
{
    QStringList labels;
    for (const ModifierRow &row : modifierTable)
        labels.append(QString::fromUtf16(row.keyCap));
    return labels;
}

void CaptureCoordinator::registerShortcut()
{
    m_hotKeys.unregisterHotKey();
    const Shortcut shortcut =
        resolveShortcut(m_settings.text(SettingKeys::shortcutKey), m_settings.text(SettingKeys::shortcutModifier));
    setShortcutLabel(shortcut.label);
    const int status = m_hotKeys.registerHotKey(shortcut.hotKey);
    if (status != 0) {
        setShortcutError(
            QStringLiteral("This shortcut could not be registered (%1). Choose another combination.").arg(status));
    } else {
        setShortcutError(std::nullopt);
    }
}

void CaptureCoordinator::toggle()
{
    if (m_panel && m_panel->showing())
        dismiss();
    else
        show();
}

void CaptureCoordinator::show()
{
    // Our own panel in front is not "the window in front": showing it again
    // must not make it the place the focus returns to.
    const auto front = m_windows.frontmost();
    if (!(front && m_panel && front->window == m_panel->winId()))
        m_previous = front;

    build();
    m_panel->placeOnScreen();
    m_openedDue = true;
    m_panel->orderFrontAsKey();
    // Already up before: no shown() comes.
    if (m_panel->isVisible())
        announceOpened();
}

void CaptureCoordinator::announceOpened()
{
    if (!std::exchange(m_openedDue, false))
        return;
    // After this turn, so the panel's content is in place; a panel hidden
    // again meanwhile announces nothing.
    QTimer::singleShot(0, m_panel.get(), [this, panel = QPointer(m_panel.get())] {
        if (!panel || !panel->isVisible())
            return;
        if (auto *editor = panel->findChild<CaptureNativeTextView *>())
            editor->setFocus(Qt::OtherFocusReason);
        Q_EMIT opened();
    });
}

void CaptureCoordinator::build()
{
    if (m_panel)
        return;
    auto *view = new FloatingCapture(m_store, m_voice, m_settings);
    connect(view, &FloatingCapture::dismissRequested, this, &CaptureCoordinator::dismiss);
    connect(this, &CaptureCoordinator::opened, view, &FloatingCapture::panelOpened);
    m_panel = std::make_unique<CapturePanel>(m_settings, view);
    connect(m_panel.get(), &CapturePanel::shown, this, &CaptureCoordinator::announceOpened);
    m_panel->onEscape = [self = QPointer(this)] {
        if (self)
            self->dismiss();
    };
}

void CaptureCoordinator::prepare()
{
    build();
    m_panel->prepare();
}

void CaptureCoordinator::dismiss()
{
    m_openedDue = false;
    if (m_panel)
        m_panel->rememberOrigin();
    m_voice.stop();
    if (m_panel)
        m_panel->hide();
    // The draft and the frame wait for a quiet moment; hiding is one.
    m_settings.flush();
    // Focus never goes back to Kesu itself; a window without a process id is
    // somebody else's.
    if (m_previous && m_previous->pid != QCoreApplication::applicationPid())
        m_windows.activate(*m_previous);
}

void CaptureCoordinator::setShortcutLabel(const QString &label)
{
    if (m_shortcutLabel == label)
        return;
    m_shortcutLabel = label;
    Q_EMIT shortcutLabelChanged();
}

void CaptureCoordinator::setShortcutError(const std::optional<QString> &error)
{
    if (m_shortcutError == error)
        return;
    m_shortcutError = error;
    Q_EMIT shortcutErrorChanged();
}

} // namespace kesu
