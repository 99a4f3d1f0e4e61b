#pragma once

#include "platform/speech/audioengine.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace kesu {

class MicrophoneAccess;
class RecognitionTask;
class SpeechAudioRequest;
class SpeechAuthorizer;
class SpeechRecognizer;
class SpeechRecognizerCatalog;
class ThreadGate;

// What dictation asks of the system.
struct DictationBackends
{
    std::shared_ptr<SpeechAuthorizer> speech;
    std::shared_ptr<MicrophoneAccess> microphone;
    std::shared_ptr<SpeechRecognizerCatalog> recognizers;
    AudioEngineFactory makeAudioEngine;

    // This machine's: permissions that grant, PocketSphinx with the installed
    // models, the default sound input.
    static DictationBackends system();
};

// The one dictation engine of the process. It records for one owner (a
// dictation row) at a time and publishes the whole transcript so far. Idle
// until a row starts it; nothing is asked of the system before that.
class VoiceCapture : public QObject
{
    Q_OBJECT

public:
    explicit VoiceCapture(QObject *parent = nullptr);
    explicit VoiceCapture(DictationBackends backends, QObject *parent = nullptr);
    ~VoiceCapture() override;

    // The owner given to the last start that was not ignored; never cleared.
    std::optional<QUuid> owner() const { return m_owner; }
    bool isRecording() const { return m_isRecording; }
    bool isPreparing() const { return m_isPreparing; }
    bool isBusy() const { return m_isRecording || m_isPreparing; }
    QString transcript() const { return m_transcript; }
    std::optional<QString> error() const { return m_error; }

    // Ignored while busy. The outcome is published: isRecording on success,
    // error with both flags false on failure.
    void start(const QString &locale, const QUuid &owner);
    // Ends any recording or pending start; safe in any state.
    void stop();

Q_SIGNALS:
    void isRecordingChanged();
    void isPreparingChanged();
    void transcriptChanged();
    void errorChanged();

private:
    void continueAfterSpeechAuthorization(const QUuid &token, const QString &locale, bool authorized);
    void continueAfterMicrophoneAccess(const QUuid &token, const QString &locale, bool granted);
    void continueAfterRecognizerPrepared(const QUuid &token, bool available, const QString &reason);
    void receiveResult(const QUuid &token, const std::optional<QString> &text, bool isFinal,
                       const std::optional<QString> &errorText);
    bool isCurrent(const QUuid &token) const { return m_session == token; }
    void fail(const QString &text);
    void setFlags(bool recording, bool preparing);
    void setTranscript(const QString &text);
    void setError(const std::optional<QString> &text);

    DictationBackends m_backends;
    std::shared_ptr<ThreadGate> m_mainThread;

    std::optional<QUuid> m_owner;
    bool m_isRecording = false;
    bool m_isPreparing = false;
    QString m_transcript;
    std::optional<QString> m_error;
    std::unique_ptr<AudioEngine> m_engine;
    std::shared_ptr<SpeechAudioRequest> m_request;
    std::unique_ptr<RecognitionTask> m_task;
    std::shared_ptr<SpeechRecognizer> m_recognizer; // from the locale's lookup until the recording ends
    std::optional<QUuid> m_session;
};

} // namespace kesu
