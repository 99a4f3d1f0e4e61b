#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace kesu {

// The one dictation engine of the process. Idle until a dictation row starts it.
class VoiceCapture : public QObject
{
    Q_OBJECT

public:
    explicit VoiceCapture(QObject *parent = nullptr);

    std::optional<QUuid> owner() const { return m_owner; }
    bool isRecording() const { return m_isRecording; }
    bool isPreparing() const { return m_isPreparing; }
    QString transcript() const { return m_transcript; }
    std::optional<QString> error() const { return m_error; }

    // Ends any recording or pending start.
    void stop();

Q_SIGNALS:
    void isRecordingChanged();
    void isPreparingChanged();
    void transcriptChanged();
    void errorChanged();

private:
    std::optional<QUuid> m_owner;
    bool m_isRecording = false;
    bool m_isPreparing = false;
    QString m_transcript;
    std::optional<QString> m_error;
};

} // namespace kesu
