/*
 * Drives VoiceCapture through its start, result and stop paths against FakeDictation backends,
 * which log each backend call as a string and let a test hold an answer, give it later or deliver
 * recogniser results. Each test builds the fakes, hands fakes.backends() to a VoiceCapture and
 * calls start with a locale and a row id. It then lets queued answers arrive through QTRY macros
 * or settle() before comparing three things: the call log, the published state, and the order of
 * change signals seen by Announcements. The two call lists fix the expected backend sequence, and
 * a failing start is checked as a prefix of the first.
 */
#include "capture/voicecapture.h"
#include "testsupport/fakedictation.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <thread>

using namespace kesu;
using testsupport::FakeDictation;

namespace {

// Two fixed row identifiers passed to start as owners; tests compare owner() against them, and
// rowB is used for a later start that should or should not take over.
const QUuid rowA = QUuid::fromString(QStringLiteral("{6F1D1A3C-0000-4000-8000-00000000000A}"));
const QUuid rowB = QUuid::fromString(QStringLiteral("{6F1D1A3C-0000-4000-8000-00000000000B}"));
// Locale for almost every start here; it appears in the call log as "recogniser for en-US".
const QString en = QStringLiteral("en-US");

// Every published change, in order, with the thread it was announced on.
struct Announcements
{
    // Each entry is the signal's name plus the value read from voice when the signal fired, so a
    // comparison checks both the order and the state at each step.
    QStringList log;
    // Starts true and stays false once any signal arrives on a thread other than the application's
    // main thread.
    bool allOnMainThread = true;
    // Tests build an Announcements only after their setup, so earlier changes stay out of the log.
    QObject context; // the connections end with this listener

    // voice must outlive this object, because every lambda captures it by reference.
    explicit Announcements(VoiceCapture &voice)
    {
        // Copied into each connection; it captures this, which stays valid because the connections
        // end with context.
        auto note = [this](const QString &what) {
            log.append(what);
            // Compares against the thread of the QCoreApplication instance, so an application
            // object must exist.
            allOnMainThread = allOnMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        };
        QObject::connect(&voice, &VoiceCapture::isPreparingChanged, &context, [&voice, note] {
            note(QStringLiteral("preparing ") + (voice.isPreparing() ? QStringLiteral("yes") : QStringLiteral("no")));
        });
        QObject::connect(&voice, &VoiceCapture::isRecordingChanged, &context, [&voice, note] {
            note(QStringLiteral("recording ") + (voice.isRecording() ? QStringLiteral("yes") : QStringLiteral("no")));
        });
        QObject::connect(&voice, &VoiceCapture::transcriptChanged, &context,
                         [&voice, note] { note(QStringLiteral("transcript ") + voice.transcript()); });
        QObject::connect(&voice, &VoiceCapture::errorChanged, &context, [&voice, note] {
            // An absent error is logged as "error none".
            note(QStringLiteral("error ") + voice.error().value_or(QStringLiteral("none")));
        });
    }
};

// Lets every queued answer and result arrive.
void settle()
{
    // Several passes rather than one, so a queued answer that posts the next step of a start, and
    // that step's own answer, can all run before a test checks.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// Backend calls a successful start makes, in order. The failure table keeps a prefix of it:
// callsMade 4, for instance, keeps everything up to "recogniser prepare".
const QStringList callsUpToRecording = {
    QStringLiteral("speech authorisation"),
    QStringLiteral("microphone access"),
    QStringLiteral("recogniser for en-US"),
    QStringLiteral("recogniser prepare"),
    QStringLiteral("audio engine made"),
    QStringLiteral("audio format"),
    QStringLiteral("audio tap 1024 frames at 48000 Hz, 1 channels"),
    QStringLiteral("task start"),
    QStringLiteral("audio prepare"),
    QStringLiteral("audio start"),
};

// Calls a stop makes once audio has started; they follow the start calls when a failed engine
// start must release what it set up.
const QStringList callsOfStop = {
    QStringLiteral("audio stop"),
    QStringLiteral("audio remove tap"),
    QStringLiteral("task cancel"),
};

} // namespace

// Each private slot is one test; a slot with a _data partner runs once per row of that table.
class TestVoiceCapture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsThroughEveryStep();
    void tapFeedsTheRequest();
    void failures_data();
    void failures();
    void secondStartIsIgnored_data();
    void secondStartIsIgnored();
    void stopWhileWaiting_data();
    void stopWhileWaiting();
    void partialsThenFinal();
    void resultWithError_data();
    void resultWithError();
    void lateResultsChangeNothing_data();
    void lateResultsChangeNothing();
    void stopReleasesTheRecording();
    void lastRecordingStaysUntilTheNextStart();
    void answersFromOtherThreads();
    void destroyedWithWorkOnItsWay();
};

// start is asynchronous: right after it only preparing and the owner are set, and recording
// follows once the queued answers arrive, which QTRY_VERIFY waits for.
void TestVoiceCapture::startsThroughEveryStep()
{
    FakeDictation fakes;
    VoiceCapture voice(fakes.backends());
    Announcements heard(voice);

    voice.start(en, rowA);
    QVERIFY(voice.isPreparing());
    QVERIFY(!voice.isRecording());
    QCOMPARE(voice.owner(), rowA);
    QTRY_VERIFY(voice.isRecording());

    QVERIFY(!voice.isPreparing());
    QCOMPARE(voice.error(), std::nullopt);
    // An exact match, so any added, dropped or reordered backend call fails here.
    QCOMPARE(*fakes.log, callsUpToRecording);
    // Preparing falls before recording rises, and a clean start announces no transcript or error
    // change.
    QCOMPARE(heard.log, QStringList({QStringLiteral("preparing yes"), QStringLiteral("preparing no"),
                                     QStringLiteral("recording yes")}));
}

// Bytes handed to the engine's tap reach the recognition request, and an interruption of the input
// ends that audio with its reason.
void TestVoiceCapture::tapFeedsTheRequest()
{
    FakeDictation fakes;
    VoiceCapture voice(fakes.backends());
    voice.start(en, rowA);
    QTRY_VERIFY(voice.isRecording());

    // A pointer to the request the fake task holds, so audio fed through the engine afterwards can
    // be read back through it.
    const auto request = fakes.lastTask().request;
    QVERIFY(request->requiresOnDeviceRecognition);
    QVERIFY(request->shouldReportPartialResults);

    fakes.engines.back()->tap(QByteArray("\x01\x02\x03\x04", 4));
    fakes.engines.back()->tap(QByteArray("\x05\x06", 2));
    // Taps of 4 and then 2 bytes come back from one take() as the 6 bytes in order, with the audio
    // not yet ended.
    SpeechAudioRequest::Audio audio = request->take();
    QCOMPARE(audio.samples, QByteArray("\x01\x02\x03\x04\x05\x06", 6));
    QVERIFY(!audio.ended);

    // An input that breaks down ends the audio and says why.
    fakes.engines.back()->interruption(QStringLiteral("the sound input stopped delivering sound"));
    audio = request->take();
    QVERIFY(audio.ended);
    QCOMPARE(audio.failure, QStringLiteral("the sound input stopped delivering sound"));
}

// One case per backend step that can fail, roughly in the order a start reaches them; failures()
// turns each into one changed fake setting.
enum class Failing {
    SpeechRefused,
    Microphone,
    NoRecognizer,
    RecognizerUnavailable,
    RecognizerLibraryMissing,
    NoOnDevice,
    NoSampleRate,
    NoChannels,
    EngineStart,
};

void TestVoiceCapture::failures_data()
{
    QTest::addColumn<int>("failing");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("callsMade"); // how many of the calls up to recording were made
    QTest::addColumn<bool>("stopped");  // whether the recording's parts were released

    // Several rows share these texts: any missing or unusable recogniser gives the same message,
    // and either bad audio format gives the no-microphone message.
    const QString speech = QStringLiteral("Allow Speech Recognition for Kesu in System Settings → Privacy & Security.");
    const QString unavailable = QStringLiteral("Speech recognition is unavailable for this language. Try again later.");
    const QString noMicrophone =
        QStringLiteral("No microphone is available. Check your computer\u2019s sound input settings.");

    // Speech authorisation is asked and refused, so only the first of the calls up to recording is
    // made.
    QTest::newRow("speech refused") << int(Failing::SpeechRefused) << speech << 1 << false;
    QTest::newRow("microphone refused")
        << int(Failing::Microphone)
        << QStringLiteral("Allow Microphone access for Kesu in System Settings → Privacy & Security.") << 2 << false;
    QTest::newRow("no recogniser for the locale") << int(Failing::NoRecognizer) << unavailable << 3 << false;
    QTest::newRow("recogniser not available") << int(Failing::RecognizerUnavailable) << unavailable << 4 << false;
    // A reason from the recogniser is appended after the usual unavailable text, behind a
    // "Dictation cannot start:" prefix.
    QTest::newRow("recogniser's library missing")
        << int(Failing::RecognizerLibraryMissing)
        << unavailable + QStringLiteral(" Dictation cannot start: libpocketsphinx.so.3 could not be opened: "
                                        "libpocketsphinx.so.3: cannot open shared object file")
        << 4 << false;
    // Recogniser preparation still runs (4 calls) before the missing on-device support ends the
    // start.
    QTest::newRow("no on-device recognition")
        << int(Failing::NoOnDevice)
        << QStringLiteral("On-device recognition is unavailable for this language on this computer. Try another "
                          "language or use typing.")
        << 4 << false;
    // Six calls: the engine is made and its format read, and then a zero sample rate or channel
    // count ends the start before any tap is installed.
    QTest::newRow("input without sample rate") << int(Failing::NoSampleRate) << noMicrophone << 6 << false;
    QTest::newRow("input without channels") << int(Failing::NoChannels) << noMicrophone << 6 << false;
    // Only the engine start fails after all 10 calls up to recording, so it alone is followed by
    // the stop calls that release the tap and the task.
    QTest::newRow("microphone does not start")
        << int(Failing::EngineStart)
        << QStringLiteral("Could not start the microphone: the sound input could not be opened") << 10 << true;
}

void TestVoiceCapture::failures()
{
    QFETCH(int, failing);
    QFETCH(QString, error);
    QFETCH(int, callsMade);
    QFETCH(bool, stopped);

    FakeDictation fakes;
    QString locale = en;
    switch (Failing(failing)) {
    case Failing::SpeechRefused:
        // Each case changes exactly one fake, so the start ends at that step.
        fakes.speech->status = SpeechAuthorization::refuse(QStringLiteral("turned off for this user"));
        break;
    case Failing::Microphone:
        fakes.microphone->granted = false;
        break;
    case Failing::NoRecognizer:
        // With no locales known at all, asking for an en-US recogniser finds none.
        fakes.recognizers->locales.clear();
        break;
    case Failing::RecognizerUnavailable:
        fakes.recognizers->locales[en].available = false;
        break;
    case Failing::RecognizerLibraryMissing:
        fakes.recognizers->locales[en].available = false;
        fakes.recognizers->locales[en].reason = QStringLiteral(
            "libpocketsphinx.so.3 could not be opened: libpocketsphinx.so.3: cannot open shared object file");
        break;
    case Failing::NoOnDevice:
        fakes.recognizers->locales[en].onDevice = false;
        break;
    case Failing::NoSampleRate:
        // The first value is zeroed for the sample-rate case here, and the second for the channels
        // case below.
        fakes.audio.format = {0, 1};
        break;
    case Failing::NoChannels:
        fakes.audio.format = {16000, 0};
        break;
    case Failing::EngineStart:
        fakes.audio.startFailure = QStringLiteral("the sound input could not be opened");
        break;
    }

    VoiceCapture voice(fakes.backends());
    Announcements heard(voice);
    voice.start(locale, rowA);
    // Waits for preparation to end; settle then lets the error announcement that follows it
    // arrive.
    QTRY_VERIFY(!voice.isPreparing());
    settle();

    QCOMPARE(voice.error(), error);
    QVERIFY(!voice.isRecording());
    QCOMPARE(voice.transcript(), QString());
    // A failed start still keeps the owner it was given.
    QCOMPARE(voice.owner(), rowA);
    // The error comes after the flags fall, and recording never began.
    QCOMPARE(heard.log, QStringList({QStringLiteral("preparing yes"), QStringLiteral("preparing no"),
                                     QStringLiteral("error ") + error}));
    // mid(0, n) keeps the first n expected calls; for the engine-start case that is all 10,
    // followed by the three stop calls.
    QStringList expected = callsUpToRecording.mid(0, callsMade);
    if (stopped)
        expected += callsOfStop;
    QCOMPARE(*fakes.log, expected);
}

// Runs the same check once while the first start waits for speech authorisation and once while it
// records.
void TestVoiceCapture::secondStartIsIgnored_data()
{
    QTest::addColumn<bool>("whileRecording");
    QTest::newRow("while waiting for speech authorisation") << false;
    QTest::newRow("while recording") << true;
}

void TestVoiceCapture::secondStartIsIgnored()
{
    QFETCH(bool, whileRecording);
    FakeDictation fakes;
    // Holding the speech answer keeps the first start preparing in the waiting case.
    fakes.speech->holdAnswers = !whileRecording;
    VoiceCapture voice(fakes.backends());
    voice.start(en, rowA);
    if (whileRecording) {
        QTRY_VERIFY(voice.isRecording());
        fakes.lastTask().deliver(QStringLiteral("hello"), false);
        QTRY_COMPARE(voice.transcript(), QStringLiteral("hello"));
    }
    // Snapshot of the calls so far; the second start must add none.
    const QStringList callsBefore = *fakes.log;

    Announcements heard(voice);
    // A different locale and owner, so any effect of this start would show in the owner or the
    // log.
    voice.start(QStringLiteral("sv-SE"), rowB);
    settle();
    QCOMPARE(voice.owner(), rowA);
    QCOMPARE(voice.transcript(), whileRecording ? QStringLiteral("hello") : QString());
    QCOMPARE(voice.error(), std::nullopt);
    QCOMPARE(heard.log, QStringList());
    QCOMPARE(*fakes.log, callsBefore);

    if (!whileRecording) {
        // The first start's token still holds: its answer carries it on, in
        // its own language.
        fakes.speech->answer(SpeechAuthorization::grant());
        QTRY_VERIFY(voice.isRecording());
        // The log equals the en-US sequence exactly, so the ignored start added no calls of its
        // own.
        QCOMPARE(*fakes.log, callsUpToRecording);
    } else {
        // The first recording keeps running and still accepts results.
        QVERIFY(voice.isRecording());
        fakes.lastTask().deliver(QStringLiteral("hello there"), false);
        QTRY_COMPARE(voice.transcript(), QStringLiteral("hello there"));
    }
}

// Each row holds a different step of the start, so stop is tested at each wait.
void TestVoiceCapture::stopWhileWaiting_data()
{
    QTest::addColumn<int>("held"); // 1 speech, 2 microphone, 3 recogniser preparation
    QTest::newRow("speech authorisation") << 1;
    QTest::newRow("microphone access") << 2;
    QTest::newRow("recogniser preparation") << 3;
}

void TestVoiceCapture::stopWhileWaiting()
{
    QFETCH(int, held);
    FakeDictation fakes;
    // Exactly one step holds its answer, chosen by held.
    fakes.speech->holdAnswers = held == 1;
    fakes.microphone->holdAnswers = held == 2;
    fakes.recognizers->holdPreparation = held == 3;
    VoiceCapture voice(fakes.backends());
    voice.start(en, rowA);
    settle();
    QVERIFY(voice.isPreparing());
    const QStringList callsBefore = *fakes.log;
    // With speech held 1 call has been made and with the microphone 2; recogniser preparation is
    // reached only after 4 calls, so held 3 maps to 4.
    QCOMPARE(callsBefore, callsUpToRecording.mid(0, held == 3 ? 4 : held));

    // stop clears preparing at once, without waiting for the held answer.
    voice.stop();
    QVERIFY(!voice.isPreparing());
    QVERIFY(!voice.isRecording());

    Announcements heard(voice);
    // Releasing the held answer now must be ignored by the stopped start.
    if (held == 1)
        fakes.speech->answer(SpeechAuthorization::grant());
    else if (held == 2)
        fakes.microphone->answer(true);
    else
        fakes.recognizers->last().answer(true);
    settle();

    // The late answer finds another session: nothing is asked, started or set.
    QCOMPARE(heard.log, QStringList());
    QCOMPARE(*fakes.log, callsBefore);
    QCOMPARE(voice.error(), std::nullopt);
    QVERIFY(!voice.isPreparing());
    QVERIFY(!voice.isRecording());
}

void TestVoiceCapture::partialsThenFinal()
{
    FakeDictation fakes;
    VoiceCapture voice(fakes.backends());
    voice.start(en, rowA);
    QTRY_VERIFY(voice.isRecording());
    // Clearing the log leaves only what the results cause, which must be exactly the stop calls.
    fakes.log->clear();
    Announcements heard(voice);

    const auto task = fakes.lastTask();
    task.deliver(QStringLiteral("and"), false);
    task.deliver(QStringLiteral("and eg"), false);
    // A final result ends recording by itself and releases the recording's parts as stop does.
    task.deliver(QStringLiteral("and eggs"), true);
    QTRY_VERIFY(!voice.isRecording());
    settle();

    // Each result announces its transcript, and recording falls only after the final result's text
    // is announced.
    QCOMPARE(heard.log, QStringList({QStringLiteral("transcript and"), QStringLiteral("transcript and eg"),
                                     QStringLiteral("transcript and eggs"), QStringLiteral("recording no")}));
    QCOMPARE(voice.transcript(), QStringLiteral("and eggs"));
    QCOMPARE(voice.error(), std::nullopt);
    QVERIFY(!voice.isPreparing());
    QCOMPARE(voice.owner(), rowA);
    QCOMPARE(*fakes.log, callsOfStop);
}

// Runs once with a result that carries text alongside its error and once with an error alone.
void TestVoiceCapture::resultWithError_data()
{
    QTest::addColumn<bool>("withText");
    QTest::newRow("text and error") << true;
    QTest::newRow("error alone") << false;
}

void TestVoiceCapture::resultWithError()
{
    QFETCH(bool, withText);
    FakeDictation fakes;
    VoiceCapture voice(fakes.backends());
    voice.start(en, rowA);
    QTRY_VERIFY(voice.isRecording());
    const auto task = fakes.lastTask();
    task.deliver(QStringLiteral("buy"), false);
    QTRY_COMPARE(voice.transcript(), QStringLiteral("buy"));
    Announcements heard(voice);

    const QString failure = QStringLiteral("the sound input stopped delivering sound");
    // With withText false the result carries no text, only the failure.
    task.deliver(withText ? std::optional<QString>(QStringLiteral("buy milk")) : std::nullopt, false, failure);
    QTRY_VERIFY(!voice.isRecording());
    settle();

    // The failure text is wrapped in a message that says the captured text is kept.
    const QString error =
        QStringLiteral("Dictation stopped: the sound input stopped delivering sound. Your captured text is kept.");
    QCOMPARE(voice.error(), error);
    // Without new text, the earlier partial "buy" stays as the transcript.
    QCOMPARE(voice.transcript(), withText ? QStringLiteral("buy milk") : QStringLiteral("buy"));
    QStringList expected;
    if (withText)
        expected << QStringLiteral("transcript buy milk");
    // Order is the transcript (if any), then recording no, then the error.
    expected << QStringLiteral("recording no") << QStringLiteral("error ") + error;
    QCOMPARE(heard.log, expected);
}

void TestVoiceCapture::lateResultsChangeNothing_data()
{
    // Each row ends the first recording a different way before its stale task sends more results.
    QTest::addColumn<int>("after"); // 1 stop, 2 final result, 3 a newer start
    QTest::newRow("after stop") << 1;
    QTest::newRow("after the final result") << 2;
    QTest::newRow("after a newer start") << 3;
}

void TestVoiceCapture::lateResultsChangeNothing()
{
    QFETCH(int, after);
    FakeDictation fakes;
    VoiceCapture voice(fakes.backends());
    voice.start(en, rowA);
    QTRY_VERIFY(voice.isRecording());
    // Kept so results can still be sent to this task after it stops being the current one.
    const auto old = fakes.lastTask();
    // In the after == 2 case this first result is final and ends the recording.
    old.deliver(QStringLiteral("first"), after == 2);
    QTRY_COMPARE(voice.transcript(), QStringLiteral("first"));
    if (after == 1)
        voice.stop();
    if (after == 3) {
        // Stopping and starting again for rowB makes a new task, leaving old stale.
        voice.stop();
        voice.start(en, rowB);
        QTRY_VERIFY(voice.isRecording());
    }
    settle();
    // Snapshot of the state the stale results must not change.
    const QString transcript = voice.transcript();
    const bool recording = voice.isRecording();
    Announcements heard(voice);

    // A partial, a final and a failure from the stale task must all be dropped: no announcements,
    // same state, no error.
    old.deliver(QStringLiteral("late partial"), false);
    old.deliver(QStringLiteral("late final"), true);
    old.deliver(std::nullopt, false, QStringLiteral("late failure"));
    settle();

    QCOMPARE(heard.log, QStringList());
    QCOMPARE(voice.transcript(), transcript);
    QCOMPARE(voice.isRecording(), recording);
    QCOMPARE(voice.error(), std::nullopt);
}

void TestVoiceCapture::stopReleasesTheRecording()
{
    FakeDictation fakes;
    VoiceCapture voice(fakes.backends());
    {
        // Idle: nothing to release and nothing announced, however often.
        Announcements heard(voice);
        // stop while idle, twice, announces nothing and calls no backend.
        voice.stop();
        voice.stop();
        QCOMPARE(heard.log, QStringList());
        QCOMPARE(*fakes.log, QStringList());
    }

    voice.start(en, rowA);
    QTRY_VERIFY(voice.isRecording());
    const auto request = fakes.lastTask().request;
    fakes.lastTask().deliver(QStringLiteral("kept"), false);
    QTRY_COMPARE(voice.transcript(), QStringLiteral("kept"));
    fakes.log->clear();

    voice.stop();
    QVERIFY(!voice.isRecording());
    QCOMPARE(*fakes.log, callsOfStop);
    // stop also ends the request's audio, so the recogniser sees the input close.
    QVERIFY(request->take().ended);
    // Text already heard survives a stop, and the owner stays.
    QCOMPARE(voice.transcript(), QStringLiteral("kept"));
    QCOMPARE(voice.owner(), rowA);
    QCOMPARE(voice.error(), std::nullopt);
}

void TestVoiceCapture::lastRecordingStaysUntilTheNextStart()
{
    FakeDictation fakes;
    VoiceCapture voice(fakes.backends());
    voice.start(en, rowA);
    QTRY_VERIFY(voice.isRecording());
    // A result with an error ends recording, but owner, text and error stay until the next start.
    fakes.lastTask().deliver(QStringLiteral("hello"), false, QStringLiteral("the sound input failed"));
    QTRY_VERIFY(!voice.isRecording());
    QCOMPARE(voice.owner(), rowA);
    QCOMPARE(voice.transcript(), QStringLiteral("hello"));
    QVERIFY(voice.error());

    // Holding the speech answer keeps the new start preparing, so its state can be read right
    // after start.
    fakes.speech->holdAnswers = true;
    voice.start(en, rowB);
    // The new start takes the new owner and clears the previous transcript and error at once.
    QCOMPARE(voice.owner(), rowB);
    QCOMPARE(voice.transcript(), QString());
    QCOMPARE(voice.error(), std::nullopt);
    QVERIFY(voice.isPreparing());
}

void TestVoiceCapture::answersFromOtherThreads()
{
    FakeDictation fakes;
    // Every step holds its answer, so each one can be given from another thread.
    fakes.speech->holdAnswers = true;
    fakes.microphone->holdAnswers = true;
    fakes.recognizers->holdPreparation = true;
    VoiceCapture voice(fakes.backends());
    Announcements heard(voice);
    voice.start(en, rowA);

    // Runs work on a new thread and joins it, so each answer comes from off the main thread while
    // the test still runs in order.
    auto elsewhere = [](auto work) { std::thread(work).join(); };
    elsewhere([&] { fakes.speech->answer(SpeechAuthorization::grant()); });
    // Waits until the microphone request is pending before answering it from another thread.
    QTRY_COMPARE(fakes.microphone->pending.size(), size_t(1));
    elsewhere([&] { fakes.microphone->answer(true); });
    QTRY_COMPARE(fakes.recognizers->made.size(), size_t(1));
    QTRY_COMPARE(fakes.recognizers->last().pending.size(), size_t(1));
    elsewhere([&] { fakes.recognizers->last().answer(true); });
    QTRY_VERIFY(voice.isRecording());

    const auto task = fakes.lastTask();
    elsewhere([&] { task.deliver(QStringLiteral("from afar"), true); });
    QTRY_VERIFY(!voice.isRecording());
    QCOMPARE(voice.transcript(), QStringLiteral("from afar"));
    // Although every answer and the result came from other threads, every announcement must have
    // fired on the main thread.
    QVERIFY(heard.allOnMainThread);
}

void TestVoiceCapture::destroyedWithWorkOnItsWay()
{
    FakeDictation fakes;
    auto voice = std::make_unique<VoiceCapture>(fakes.backends());
    voice->start(en, rowA);
    QTRY_VERIFY(voice->isRecording());
    const auto task = fakes.lastTask();
    task.deliver(QStringLiteral("posted before"), false); // queued, not yet received
    // voice is destroyed with a result still queued, and a second result is delivered afterwards;
    // settle then runs whatever was posted, which must not reach the destroyed object.
    voice.reset();
    task.deliver(QStringLiteral("after"), true);
    settle();

    // Second case: destroy during preparation while the speech answer is held.
    fakes.speech->holdAnswers = true;
    voice = std::make_unique<VoiceCapture>(fakes.backends());
    voice->start(en, rowA);
    voice.reset();
    fakes.speech->answer(SpeechAuthorization::grant());
    settle();
    // Only the first voice's full start asked for the microphone; the grant given after the second
    // voice was destroyed asked nothing more.
    QCOMPARE(fakes.log->count(QStringLiteral("microphone access")), 1);
}

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestVoiceCapture)
#include "test_voicecapture.moc"
