#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace kesu {

class Settings;
class Store;
class VoiceCapture;

// The owner of quick capture: the global shortcut and the floating panel.
class CaptureCoordinator : public QObject
{
    Q_OBJECT

public:
    CaptureCoordinator(Store &store, VoiceCapture &voice, Settings &settings, QObject *parent = nullptr);

    Store &store() const { return m_store; }
    VoiceCapture &voice() const { return m_voice; }

    QString shortcutLabel() const { return m_shortcutLabel; }
    std::optional<QString> shortcutError() const { return m_shortcutError; }

    // Opens quick capture; CapturePanel is built and shown here.
    void show();

Q_SIGNALS:
    void shortcutLabelChanged();
    void shortcutErrorChanged();

private:
    Store &m_store;
    VoiceCapture &m_voice;
    Settings &m_settings;
    QString m_shortcutLabel = QStringLiteral("⌥F");
    std::optional<QString> m_shortcutError;
};

} // namespace kesu
