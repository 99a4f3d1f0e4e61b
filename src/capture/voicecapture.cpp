/*
 * Runs one dictation session as a chain of asynchronous steps: speech authorization, microphone
 * access, recogniser preparation, then audio engine start. Each system answer may arrive on
 * another thread, so it is posted back through the ThreadGate to the next continuation together
 * with the session token. A continuation returns at once when that token no longer equals
 * m_session, which start() replaces and stop() clears. Any failing step goes through fail(), which
 * tears everything down and then publishes an error with both flags false. Results carry the whole
 * transcript so far and end the session when final or on error.
 */
#include "capture/voicecapture.h"

#include "journal/store.h"
#include "platform/speech/dictationpermissions.h"
#include "platform/speech/pocketsphinxrecognizer.h"
#include "platform/speech/speechrecognition.h"
#include "platform/threadgate.h"

#include <QSignalBlocker>

namespace kesu {

namespace {

const QString speechRefused =
    QStringLiteral("Allow Speech Recognition for Kesu in System Settings → Privacy & Security.");
const QString microphoneRefused =
    QStringLiteral("Allow Microphone access for Kesu in System Settings → Privacy & Security.");
const QString recognizerUnavailable =
    QStringLiteral("Speech recognition is unavailable for this language. Try again later.");
const QString onDeviceUnavailable = QStringLiteral(
    "On-device recognition is unavailable for this language on this computer. Try another language or use typing.");
const QString noMicrophone = QStringLiteral("No microphone is available. Check your computer’s sound input settings.");
const QString microphoneFailedPrefix = QStringLiteral("Could not start the microphone: ");

constexpr int tapBufferFrames = 1024;

} // namespace

DictationBackends DictationBackends::system()
{
    DictationBackends backends;
    backends.speech = std::make_shared<GrantingSpeechAuthorizer>();
    backends.microphone = std::make_shared<GrantingMicrophoneAccess>();
    // Models the user adds live in the data folder, one folder per locale.
    const QString data = Store::defaultFolder();
    backends.recognizers = std::make_shared<PocketSphinxCatalog>(
        PocketSphinxCatalog::standardOptions(data.isEmpty() ? QString() : data + QStringLiteral("/SpeechModels")));
    backends.makeAudioEngine = makeSystemAudioEngine;
    return backends;
}

VoiceCapture::VoiceCapture(QObject *parent)
    : VoiceCapture(DictationBackends::system(), parent)
{
}

VoiceCapture::VoiceCapture(DictationBackends backends, QObject *parent)
    : QObject(parent)
    , m_backends(std::move(backends))
    , m_mainThread(ThreadGate::create(this))
{
}

VoiceCapture::~VoiceCapture()
{
    // Answers and results still on their way find the gate closed.
    m_mainThread->close();
    // Keeps the flag signals from stop() from reaching observers while this object is being
    // destroyed.
    const QSignalBlocker quiet(this);
    stop();
}

void VoiceCapture::start(const QString &locale, const QUuid &owner)
{
    if (m_isRecording)
        return;
    // A second start while preparing would replace the token and silently abandon the pending
    // session.
    if (m_isPreparing)
        return;

    m_owner = owner;
    // Each start gets a fresh token, so answers from an earlier, stopped start fail isCurrent and
    // are dropped.
    const QUuid token = QUuid::createUuid();
    m_session = token;
    setFlags(false, true);
    setError(std::nullopt);
    setTranscript(QString());
    // The signals emitted by setFlags, setError and setTranscript reach observers at once, and one
    // of them may call stop(), which clears m_session.
    if (!isCurrent(token))
        return; // an observer stopped it already

    std::shared_ptr<ThreadGate> gate = m_mainThread;
    m_backends.speech->requestAuthorization([this, gate, token, locale](const SpeechAuthorization &answer) {
        const bool authorized = answer.granted();
        gate->post([this, token, locale, authorized] { continueAfterSpeechAuthorization(token, locale, authorized); });
    });
}

void VoiceCapture::continueAfterSpeechAuthorization(const QUuid &token, const QString &locale, bool authorized)
{
    if (!isCurrent(token))
        return;
    if (!authorized)
        return fail(speechRefused);

    std::shared_ptr<ThreadGate> gate = m_mainThread;
    m_backends.microphone->requestAccess([this, gate, token, locale](bool granted) {
        gate->post([this, token, locale, granted] { continueAfterMicrophoneAccess(token, locale, granted); });
    });
}

void VoiceCapture::continueAfterMicrophoneAccess(const QUuid &token, const QString &locale, bool granted)
{
    if (!isCurrent(token))
        return;
    if (!granted)
        return fail(microphoneRefused);

    // Held in a member so the recogniser lives through prepare and the recognition task, until
    // stop() resets it.
    m_recognizer = m_backends.recognizers->recognizer(locale);
    if (!m_recognizer)
        return fail(recognizerUnavailable);
    // Getting the recogniser ready loads its model, off this thread.
    std::shared_ptr<ThreadGate> gate = m_mainThread;
    m_recognizer->prepare([this, gate, token](bool available, const QString &reason) {
        gate->post([this, token, available, reason] { continueAfterRecognizerPrepared(token, available, reason); });
    });
}

void VoiceCapture::continueAfterRecognizerPrepared(const QUuid &token, bool available, const QString &reason)
{
    if (!isCurrent(token))
        return;
    // A reason, when the recogniser knows one, names what to install.
    if (!available)
        return fail(reason.isEmpty()
                        ? recognizerUnavailable
                        : recognizerUnavailable + QStringLiteral(" Dictation cannot start: %1").arg(reason));
    if (!m_recognizer->supportsOnDeviceRecognition())
        return fail(onDeviceUnavailable);

    std::unique_ptr<AudioEngine> engine = m_backends.makeAudioEngine();
    auto request = std::make_shared<SpeechAudioRequest>();
    request->requiresOnDeviceRecognition = true;
    request->shouldReportPartialResults = true;

    // A null engine yields a default format, which the check below reports as no microphone.
    const AudioInputFormat format = engine ? engine->inputFormat() : AudioInputFormat{};
    // A rate of zero or less, or zero channels, means there is no usable input.
    if (!(format.sampleRate > 0) || format.channelCount == 0)
        return fail(noMicrophone);

    // The engine becomes a member only after the format check, so an earlier failure leaves
    // nothing for stop() to tear down.
    m_engine = std::move(engine);
    m_request = request;
    // The tap holds the request only, never this object.
    m_engine->installTap(
        tapBufferFrames, format, [request](const QByteArray &samples) { request->append(samples); },
        [request](const QString &failure) { request->endAudio(failure); });

    std::shared_ptr<ThreadGate> gate = m_mainThread;
    m_task = m_recognizer->startTask(request, [this, gate, token](const std::optional<RecognitionResult> &result,
                                                                  const std::optional<QString> &error) {
        // Read here, on the recogniser's thread; only plain values cross.
        std::optional<QString> text;
        if (result)
            text = result->bestTranscription;
        const bool isFinal = result && result->isFinal;
        gate->post([this, token, text, isFinal, error] { receiveResult(token, text, isFinal, error); });
    });

    m_engine->prepare();
    if (const std::optional<QString> failure = m_engine->start())
        return fail(microphoneFailedPrefix + *failure);
    // Recording is announced only after the engine has started; a start failure instead goes
    // through fail() with both flags false.
    setFlags(true, false);
}

void VoiceCapture::receiveResult(const QUuid &token, const std::optional<QString> &text, bool isFinal,
                                 const std::optional<QString> &errorText)
{
    if (!isCurrent(token))
        return;
    if (text)
        setTranscript(*text);
    // setTranscript emits at once, so the token is checked again before acting on the same result.
    if (!isCurrent(token))
        return; // an observer of the transcript stopped or restarted it
    if (isFinal || errorText) {
        // stop() leaves m_transcript untouched, so the captured text stays published after a final
        // result or an error.
        stop();
        if (errorText)
            setError(QStringLiteral("Dictation stopped: ") + *errorText +
                     QStringLiteral(". Your captured text is kept."));
    }
}

void VoiceCapture::stop()
{
    // Cleared first, so any continuation or result already queued finds its token stale.
    m_session.reset();
    if (m_engine) {
        // The engine stops and its tap is removed before the request ends, so no samples are
        // appended after endAudio.
        m_engine->stop();
        m_engine->removeTap();
    }
    if (m_request)
        m_request->endAudio();
    if (m_task)
        m_task->cancel();
    m_task.reset();
    m_request.reset();
    m_engine.reset();
    m_recognizer.reset();
    setFlags(false, false);
}

void VoiceCapture::fail(const QString &text)
{
    // Teardown first, so the error is published with both flags already false.
    stop();
    setError(text);
}

// Both flags change before either is announced, so an observer never sees a
// half-made state; preparing is announced first.
void VoiceCapture::setFlags(bool recording, bool preparing)
{
    const bool preparingChanged = m_isPreparing != preparing;
    const bool recordingChanged = m_isRecording != recording;
    m_isPreparing = preparing;
    m_isRecording = recording;
    if (preparingChanged)
        Q_EMIT isPreparingChanged();
    if (recordingChanged)
        Q_EMIT isRecordingChanged();
}

void VoiceCapture::setTranscript(const QString &text)
{
    // An unchanged value emits nothing; start() clearing an already empty transcript announces no
    // change.
    if (m_transcript == text)
        return;
    m_transcript = text;
    Q_EMIT transcriptChanged();
}

void VoiceCapture::setError(const std::optional<QString> &text)
{
    if (m_error == text)
        return;
    m_error = text;
    Q_EMIT errorChanged();
}

} // namespace kesu
