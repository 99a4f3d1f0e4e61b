#pragma once

#include "platform/activewindow.h"
#include "platform/hotkeybackend.h"

#include <QObject>

#include <memory>
#include <QString>

#include <optional>

namespace kesu {

class CapturePanel;
class Settings;
class Store;
class VoiceCapture;

// The owner of quick capture: the global shortcut and the floating panel.
class CaptureCoordinator : public QObject
{
    Q_OBJECT

public:
    // Registers the shortcut at once. The backend and tracker must outlive
    // the coordinator.
    CaptureCoordinator(Store &store, VoiceCapture &voice, Settings &settings, HotKeyBackend &hotKeys,
                       ActiveWindowTracker &windows, QObject *parent = nullptr);
    ~CaptureCoordinator() override;

    Store &store() const { return m_store; }
    VoiceCapture &voice() const { return m_voice; }

    QString shortcutLabel() const { return m_shortcutLabel; }
    std::optional<QString> shortcutError() const { return m_shortcutError; }

    // Re-reads the two shortcut settings, publishes the label and replaces
    // the registered shortcut; a refusal is published as shortcutError.
    void registerShortcut();

    // Shows the panel at its place over the window in front, building it on
    // first use; one event-loop turn after the panel is up (at once, or once
    // the window manager has let go of the last hide) focuses its editor and
    // announces opened().
    void show();
    // Builds the panel hidden, with everything its first show would do
    // before it can paint, so that show is as quick as later ones.
    void prepare();
    // Remembers the panel's origin, stops dictation, hides the panel and
    // gives the focus back to the window that was in front at the last show.
    void dismiss();

    // None until the first show or prepare; afterwards the same panel for
    // the process.
    CapturePanel *panel() const { return m_panel.get(); }

    // The combination a stored key and modifier register: values outside the
    // tables fall back to Option and F. The label is made from the same
    // result, so it never names a shortcut that does not work.
    struct Shortcut
    {
        HotKey hotKey;
        QString label;
    };
    static Shortcut resolveShortcut(const QString &key, const QString &modifier);

    static inline const QStringList keys = {QStringLiteral("F"), QStringLiteral("Q"), QStringLiteral("W"),
                                            QStringLiteral("E"), QStringLiteral("A"), QStringLiteral("S"),
                                            QStringLiteral("D"), QStringLiteral("Z"), QStringLiteral("X")};
    static inline const QStringList modifiers = {QStringLiteral("Option"), QStringLiteral("Control"),
                                                 QStringLiteral("Command")};
    // The modifiers as the label names them ("Alt", "Ctrl", "Super"), in the
    // order of `modifiers`.
    static QStringList modifierLabels();

Q_SIGNALS:
    void shortcutLabelChanged();
    void shortcutErrorChanged();
    // One turn after each show has put the panel up, while it is still visible.
    void opened();

private:
    void build();
    // The shortcut's task: a visible panel, or one about to show, hides;
    // anything else shows.
    void toggle();
    // Focuses the editor and announces opened() a turn later, once per show.
    void announceOpened();
    void setShortcutLabel(const QString &label);
    void setShortcutError(const std::optional<QString> &error);

    Store &m_store;
    VoiceCapture &m_voice;
    Settings &m_settings;
    HotKeyBackend &m_hotKeys;
    ActiveWindowTracker &m_windows;
    std::unique_ptr<CapturePanel> m_panel;
    std::optional<ActiveWindow> m_previous;
    bool m_openedDue = false;
    QString m_shortcutLabel = QStringLiteral("Alt+F");
    std::optional<QString> m_shortcutError;
};

} // namespace kesu
