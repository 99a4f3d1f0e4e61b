#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kesu {

// The audio of one recognition, handed from the audio input's thread to the
// recogniser's. Samples are 16-bit signed little-endian mono at 16 kHz, the one
// format the audio input delivers. Thread-safe.
class SpeechAudioRequest
{
public:
    // Set before audio flows; read by the recogniser.
    bool requiresOnDeviceRecognition = false;
    bool shouldReportPartialResults = false;

    // Audio after the end is ignored; the first end counts.
    void append(const QByteArray &samples);
    void endAudio();
    // The input broke down: the audio ends, and the recogniser reports why.
    void endAudio(const QString &failure);

    struct Audio
    {
        QByteArray samples;
        bool ended = false;
        std::optional<QString> failure;
    };
    // Everything appended since the last take, and whether the audio has ended.
    Audio take();
    // Called after each append and at the end, on the caller's thread.
    void setListener(std::function<void()> listener);

private:
    void finish(std::optional<QString> failure);

    QMutex m_mutex;
    QByteArray m_samples;
    bool m_ended = false;
    std::optional<QString> m_failure;
    std::function<void()> m_listener;
};

struct RecognitionResult
{
    QString bestTranscription; // the whole transcription so far
    bool isFinal = false;
};

// Called on the recogniser's thread, with a result, an error, or both.
using RecognitionResultHandler =
    std::function<void(const std::optional<RecognitionResult> &result, const std::optional<QString> &error)>;

class RecognitionTask
{
public:
    virtual ~RecognitionTask() = default;
    // Nothing more is recognised; results already on their way may still arrive.
    virtual void cancel() = 0;
};

// A recogniser for one locale.
class SpeechRecognizer
{
public:
    virtual ~SpeechRecognizer() = default;
    // Gets ready off the caller's thread (a model loads here) and answers,
    // on any thread, whether the recogniser can be used; when it cannot, the
    // reason if one is known (a library that could not be opened, named).
    virtual void prepare(std::function<void(bool available, const QString &reason)> reply) = 0;
    virtual bool supportsOnDeviceRecognition() const = 0;
    // Recognises the request's audio, reporting partial results when the
    // request asks for them and a final one when its audio ends.
    virtual std::unique_ptr<RecognitionTask> startTask(std::shared_ptr<SpeechAudioRequest> request,
                                                       RecognitionResultHandler handler) = 0;
};

class SpeechRecognizerCatalog
{
public:
    virtual ~SpeechRecognizerCatalog() = default;
    // Null when no recogniser can be made for the locale identifier.
    virtual std::shared_ptr<SpeechRecognizer> recognizer(const QString &locale) = 0;
};

} // namespace kesu
