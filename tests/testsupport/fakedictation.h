/*
 * Stands in for speech authorisation, microphone access, the recogniser catalogue and the audio
 * engine, and FakeDictation bundles one of each into the DictationBackends a VoiceCapture uses.
 * Authorisation, microphone access and recogniser preparation share AnswerQueue: each request
 * either gets its preset answer inside the call or waits in pending until the test calls answer().
 * All the fakes write to one CallLog. The test can reach the recognisers through the catalogue's
 * made list, each with its started tasks. It can reach the engines through the engines pointers,
 * each keeping its tap and interruption blocks.
 */
#pragma once

#include "capture/voicecapture.h"
#include "platform/speech/audioengine.h"
#include "platform/speech/dictationpermissions.h"
#include "platform/speech/speechrecognition.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Fakes of what dictation asks of the system. By default every answer is yes
// and comes at once; a test can hold answers back and give them later, from
// any thread. Calls are written to one shared log so tests can check order.
namespace testsupport {

using CallLog = std::shared_ptr<QStringList>;

// An asynchronous request answered at once, or held for the test to answer
// later, first come first answered.
template<typename Answer>
class AnswerQueue
{
public:
    // Replies still waiting for answer(), oldest at the front.
    std::vector<std::function<void(Answer)>> pending;

    void answer(Answer answer)
    {
        // The reply is copied out and erased before it is called, so it stays alive even if
        // running it makes a new held request that pushes onto pending.
        auto reply = pending.front();
        pending.erase(pending.begin());
        reply(answer);
    }

protected:
    // The value in now is used only when hold is false; a held request ignores it, and the test
    // gives its own answer later through answer().
    void respond(std::function<void(Answer)> reply, bool hold, Answer now)
    {
        if (hold)
            pending.push_back(std::move(reply));
        else
            reply(now);
    }
};

// Logs each request, then replies with status at once or queues the reply while holdAnswers is
// set. Both members are read when the request is made, so a change affects only later requests.
class FakeSpeechAuthorizer : public kesu::SpeechAuthorizer, public AnswerQueue<kesu::SpeechAuthorization>
{
public:
    explicit FakeSpeechAuthorizer(CallLog log)
        : m_log(std::move(log))
    {
    }

    // Grants by default, so dictation proceeds unless a test sets otherwise.
    kesu::SpeechAuthorization status = kesu::SpeechAuthorization::grant();
    bool holdAnswers = false;

    void requestAuthorization(std::function<void(kesu::SpeechAuthorization)> reply) override
    {
        m_log->append(QStringLiteral("speech authorisation"));
        respond(std::move(reply), holdAnswers, status);
    }

private:
    CallLog m_log;
};

// Logs each request and answers granted, at once or later through answer() when holdAnswers is
// set.
class FakeMicrophoneAccess : public kesu::MicrophoneAccess, public AnswerQueue<bool>
{
public:
    explicit FakeMicrophoneAccess(CallLog log)
        : m_log(std::move(log))
    {
    }

    bool granted = true;
    bool holdAnswers = false;

    void requestAccess(std::function<void(bool)> reply) override
    {
        m_log->append(QStringLiteral("microphone access"));
        respond(std::move(reply), holdAnswers, granted);
    }

private:
    CallLog m_log;
};

// Handed out by FakeRecognizer::startTask. Cancelling only logs, so a test can still deliver
// results through the recogniser's stored handle afterwards.
class FakeRecognitionTask : public kesu::RecognitionTask
{
public:
    explicit FakeRecognitionTask(CallLog log)
        : m_log(std::move(log))
    {
    }

    void cancel() override { m_log->append(QStringLiteral("task cancel")); }

private:
    CallLog m_log;
};

// What a recogniser task hands back; kept by the recogniser so a test can
// deliver results after the engine has dropped the task.
struct FakeTaskHandle
{
    std::shared_ptr<kesu::SpeechAudioRequest> request;
    kesu::RecognitionResultHandler handler;

    // A null text passes an empty result, alone or with the error; isFinal matters only when text
    // is given. For example, deliver({}, false, "busy") passes no result and the error "busy".
    void deliver(const std::optional<QString> &text, bool isFinal, const std::optional<QString> &error = {}) const
    {
        std::optional<kesu::RecognitionResult> result;
        if (text)
            result = kesu::RecognitionResult{*text, isFinal};
        handler(result, error);
    }
};

// Made by the catalogue from one locale's settings; prepare answers with available, and each
// startTask keeps its request and handler in tasks.
class FakeRecognizer : public kesu::SpeechRecognizer, public AnswerQueue<bool>
{
public:
    FakeRecognizer(CallLog log, bool available, QString reason, bool onDevice, bool holdPreparation)
        : available(available)
        , reason(std::move(reason))
        , onDevice(onDevice)
        , holdPreparation(holdPreparation)
        , m_log(std::move(log))
    {
    }

    bool available;
    QString reason; // given with an answer of unavailable
    bool onDevice;
    bool holdPreparation;
    std::vector<FakeTaskHandle> tasks;

    void prepare(std::function<void(bool, const QString &)> reply) override
    {
        m_log->append(QStringLiteral("recogniser prepare"));
        // A held answer is given as available or not; the reason goes with not.
        auto answer = [reply = std::move(reply), reason = reason](bool available) {
            reply(available, available ? QString() : reason);
        };
        respond(std::move(answer), holdPreparation, available);
    }

    bool supportsOnDeviceRecognition() const override { return onDevice; }

    // Each call appends to tasks, and FakeDictation::lastTask reads the newest one.
    std::unique_ptr<kesu::RecognitionTask> startTask(std::shared_ptr<kesu::SpeechAudioRequest> request,
                                                     kesu::RecognitionResultHandler handler) override
    {
        m_log->append(QStringLiteral("task start"));
        tasks.push_back(FakeTaskHandle{request, handler});
        return std::make_unique<FakeRecognitionTask>(m_log);
    }

private:
    CallLog m_log;
};

class FakeRecognizerCatalog : public kesu::SpeechRecognizerCatalog
{
public:
    explicit FakeRecognizerCatalog(CallLog log)
        : m_log(std::move(log))
    {
    }

    struct Locale
    {
        bool available = true;
        QString reason;
        bool onDevice = true;
    };
    // Locales without an entry get no recogniser.
    QHash<QString, Locale> locales{{QStringLiteral("en-US"), {}}};
    bool holdPreparation = false;
    std::vector<std::shared_ptr<FakeRecognizer>> made;

    // Each call makes a new recogniser and appends it to made, even for a locale already asked
    // for, taking holdPreparation as it is at that moment. An unknown locale is still logged but
    // returns null and adds nothing.
    std::shared_ptr<kesu::SpeechRecognizer> recognizer(const QString &locale) override
    {
        m_log->append(QStringLiteral("recogniser for ") + locale);
        if (!locales.contains(locale))
            return nullptr;
        const Locale l = locales.value(locale);
        made.push_back(std::make_shared<FakeRecognizer>(m_log, l.available, l.reason, l.onDevice, holdPreparation));
        return made.back();
    }

    // The most recently made recogniser; made must not be empty.
    FakeRecognizer &last() const { return *made.back(); }

private:
    CallLog m_log;
};

class FakeAudioEngine : public kesu::AudioEngine
{
public:
    struct Setup
    {
        // 48000 Hz, one channel unless the test changes it.
        kesu::AudioInputFormat format{48000, 1};
        // start() returns this unchanged, so a set value makes every start of that engine return
        // it.
        std::optional<QString> startFailure;
    };

    FakeAudioEngine(Setup setup, CallLog log)
        : m_setup(std::move(setup))
        , m_log(std::move(log))
    {
    }

    kesu::AudioInputFormat inputFormat() override
    {
        m_log->append(QStringLiteral("audio format"));
        return m_setup.format;
    }
    // The log records the frame count and the format passed in, not the engine's own format. The
    // blocks are kept so a test can call them directly.
    void installTap(int bufferFrames, const kesu::AudioInputFormat &format, TapBlock block,
                    InterruptionBlock interrupted) override
    {
        m_log->append(QStringLiteral("audio tap %1 frames at %2 Hz, %3 channels")
                          .arg(bufferFrames)
                          .arg(format.sampleRate)
                          .arg(format.channelCount));
        tap = std::move(block);
        interruption = std::move(interrupted);
    }
    // Only logs; tap and interruption stay set after removal.
    void removeTap() override { m_log->append(QStringLiteral("audio remove tap")); }
    void prepare() override { m_log->append(QStringLiteral("audio prepare")); }
    std::optional<QString> start() override
    {
        m_log->append(QStringLiteral("audio start"));
        return m_setup.startFailure;
    }
    void stop() override { m_log->append(QStringLiteral("audio stop")); }

    TapBlock tap;
    InterruptionBlock interruption;

private:
    Setup m_setup;
    CallLog m_log;
};

// One set of fakes wired into a VoiceCapture's backends.
struct FakeDictation
{
    CallLog log = std::make_shared<QStringList>();
    std::shared_ptr<FakeSpeechAuthorizer> speech = std::make_shared<FakeSpeechAuthorizer>(log);
    std::shared_ptr<FakeMicrophoneAccess> microphone = std::make_shared<FakeMicrophoneAccess>(log);
    std::shared_ptr<FakeRecognizerCatalog> recognizers = std::make_shared<FakeRecognizerCatalog>(log);
    FakeAudioEngine::Setup audio;
    std::vector<FakeAudioEngine *> engines; // valid while the engine records

    // The engine factory captures this, so this object must stay at the same address while the
    // factory can run. Each engine copies audio when it is made, so later changes to audio reach
    // only engines made afterwards.
    kesu::DictationBackends backends()
    {
        kesu::DictationBackends b;
        b.speech = speech;
        b.microphone = microphone;
        b.recognizers = recognizers;
        b.makeAudioEngine = [this]() -> std::unique_ptr<kesu::AudioEngine> {
            log->append(QStringLiteral("audio engine made"));
            auto engine = std::make_unique<FakeAudioEngine>(audio, log);
            engines.push_back(engine.get());
            return engine;
        };
        return b;
    }

    // Copies the newest task handle of the newest recogniser; both must exist.
    FakeTaskHandle lastTask() const { return recognizers->last().tasks.back(); }
};

} // namespace testsupport
