#pragma once

#include "platform/hotkeybackend.h"

#include <QObject>
#include <QString>

#include <optional>

namespace kesu {

class ActiveWindowTracker;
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

    Store &store() const { return m_store; }
    VoiceCapture &voice() const { return m_voice; }

    QString shortcutLabel() const { return m_shortcutLabel; }
    std::optional<QString> shortcutError() const { return m_shortcutError; }

    // Re-reads the two shortcut settings, publishes the label and replaces
    // the registered shortcut; a refusal is published as shortcutError.
    void registerShortcut();

    // Opens quick capture; CapturePanel is built and shown here.
    void show();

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

Q_SIGNALS:
    void shortcutLabelChanged();
    void shortcutErrorChanged();

private:
    void setShortcutLabel(const QString &label);
    void setShortcutError(const std::optional<QString> &error);

    Store &m_store;
    VoiceCapture &m_voice;
    Settings &m_settings;
    HotKeyBackend &m_hotKeys;
    ActiveWindowTracker &m_windows;
    QString m_shortcutLabel = QStringLiteral("⌥F");
    std::optional<QString> m_shortcutError;
};

} // namespace kesu
