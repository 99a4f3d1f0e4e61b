/*
 * Tests the PocketSphinx speech backend. PocketSphinxCatalog looks up a model folder per locale in
 * a system and a user folder, and makes a recogniser for each well-formed locale identifier.
 * prepare() answers later whether the library and model load, and a task fed through a
 * SpeechAudioRequest reports partial and final transcripts from a thread other than the main one.
 * Synthesised phrases and a dictation grammar made in initTestCase() drive the decoding tests.
 * Reports gathers a task's results under a mutex, and prepareAndWait() turns prepare()'s callback
 * into a return value.
 */
#include "platform/speech/dictationpermissions.h"
#include "platform/speech/pocketsphinxrecognizer.h"
#include "platform/speech/speechrecognition.h"
#include "testsupport/synthspeech.h"
#include "testsupport/tempfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace kesu;

namespace {

// KESU_EN_US_MODEL_DIR comes from the build and names the folder of the installed en-US model.
const QString systemModels = QStringLiteral(KESU_EN_US_MODEL_DIR);

// What a recognition task reported, collected from the recogniser's thread.
struct Reports
{
    // One handler call: text and isFinal only when a result came, error when one was given, and
    // whether the call ran on the main thread.
    struct Report
    {
        std::optional<QString> text;
        bool isFinal = false;
        std::optional<QString> error;
        bool onMainThread = false;
    };

    // The handler appends on the recogniser's thread while the test reads on the main thread, so
    // list is touched only under mutex.
    QMutex mutex;
    QList<Report> list;

    static RecognitionResultHandler handlerFor(const std::shared_ptr<Reports> &reports)
    {
        // The lambda holds its own shared_ptr, so the Reports stays alive for as long as the
        // recogniser keeps the handler.
        return [reports](const std::optional<RecognitionResult> &result, const std::optional<QString> &error) {
            Report report;
            if (result) {
                report.text = result->bestTranscription;
                report.isFinal = result->isFinal;
            }
            report.error = error;
            report.onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            QMutexLocker lock(&reports->mutex);
            reports->list.append(report);
        };
    }

    // Returns a copy taken under the lock, so the caller can walk it while more reports arrive.
    QList<Report> all()
    {
        QMutexLocker lock(&mutex);
        return list;
    }

    bool ended()
    {
        QMutexLocker lock(&mutex);
        // A task is over once its last report is final or carries an error; an empty list is not
        // over.
        return !list.isEmpty() && (list.last().isFinal || list.last().error);
    }
};

// A stand-in model folder: every file a model needs, with some content.
void writeModel(const QString &folder, const QString &acoustic, const QString &language, const QString &dictionary)
{
    // Six acoustic files in the acoustic subfolder, and the language model and dictionary beside
    // it; the content "x" only keeps them from being empty, since an empty file makes a folder no
    // model.
    for (const char *name : {"mdef", "means", "variances", "transition_matrices", "noisedict", "sendump"})
        QVERIFY(
            testsupport::writeAll(folder + QLatin1Char('/') + acoustic + QLatin1Char('/') + QLatin1String(name), "x"));
    QVERIFY(testsupport::writeAll(folder + QLatin1Char('/') + language, "x"));
    QVERIFY(testsupport::writeAll(folder + QLatin1Char('/') + dictionary, "x"));
}

// NoAnswer means the wait ran out before prepare() called back.
enum Preparation { NoAnswer = -1, Unavailable = 0, Available = 1 };

// The answer to prepare(), and with it the reason the recogniser gave.
Preparation prepareAndWait(SpeechRecognizer &recognizer, QString *reason = nullptr)
{
    struct Answer
    {
        // Atomic because the callback may store it on another thread while qWaitFor reads it on
        // the main one.
        std::atomic<int> preparation = NoAnswer;
        QString reason; // written before the preparation
    };
    // Shared so the callback still writes to live memory if it comes after the wait gave up and
    // this function returned.
    auto answer = std::make_shared<Answer>();
    recognizer.prepare([answer](bool available, const QString &why) {
        answer->reason = why;
        // This sequentially consistent store comes after reason is set, so a main thread that sees
        // the new value also sees the reason.
        answer->preparation = available ? Available : Unavailable;
    });
    // Waits up to 30 seconds, with the event loop running so an answer delivered to the main
    // thread can arrive.
    if (!QTest::qWaitFor([answer] { return answer->preparation != NoAnswer; }, 30000))
        return NoAnswer;
    if (reason)
        *reason = answer->reason;
    return Preparation(answer->preparation.load());
}

} // namespace

class TestSpeechRecognition : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void permissionsGrantLater();
    void modelLookup_data();
    void modelLookup();
    void localeIdentifiers_data();
    void localeIdentifiers();
    void installedModelIsFound();
    void modelThatDoesNotLoadIsUnavailable();
    void missingLibraryIsNamed();
    void decodesSpeechAcrossPauses();
    void brokenInputEndsWithTextAndError();
    void cancelledTaskReportsNothing();

private:
    PocketSphinxCatalog::Options grammarOptions() const;

    // Holds dictation.gram for the whole test case; grammarOptions() points the catalogue at it.
    QTemporaryDir m_scratch;
    // Synthesised speech for the two test phrases, made once in initTestCase().
    QByteArray m_first;
    QByteArray m_second;
};

void TestSpeechRecognition::initTestCase()
{
    QString problem;
    m_first = testsupport::synthesizedSpeech(testsupport::firstPhrase, &problem);
    // Without speech synthesis the test case stops here and shows why.
    QVERIFY2(!m_first.isEmpty(), qPrintable(problem));
    m_second = testsupport::synthesizedSpeech(testsupport::secondPhrase, &problem);
    QVERIFY2(!m_second.isEmpty(), qPrintable(problem));
    QVERIFY(
        testsupport::writeAll(m_scratch.filePath(QStringLiteral("dictation.gram")), testsupport::dictationGrammar()));
}

PocketSphinxCatalog::Options TestSpeechRecognition::grammarOptions() const
{
    PocketSphinxCatalog::Options options;
    // The decoding tests use the installed model folder together with the grammar written in
    // initTestCase().
    options.systemModelFolder = systemModels;
    options.grammarFile = m_scratch.filePath(QStringLiteral("dictation.gram"));
    return options;
}

void TestSpeechRecognition::permissionsGrantLater()
{
    std::optional<SpeechAuthorization> status;
    std::optional<bool> granted;
    GrantingSpeechAuthorizer().requestAuthorization([&status](const SpeechAuthorization &s) { status = s; });
    GrantingMicrophoneAccess().requestAccess([&granted](bool g) { granted = g; });
    // Like a system dialog, the answer is not given inside the call.
    QVERIFY(!status);
    QVERIFY(!granted);
    // QTRY_VERIFY runs the event loop until the later answer comes.
    QTRY_VERIFY(status);
    QVERIFY(status->granted());
    QTRY_COMPARE(granted, true);
}

void TestSpeechRecognition::modelLookup_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("layout");   // how the folders are filled, see modelLookup()
    QTest::addColumn<QString>("expected"); // the language model found, relative; empty for none

    QTest::newRow("en-US from the system folder") << "en-US"
                                                  << "system"
                                                  << "system/en-us.lm.bin";
    QTest::newRow("en_US from the system folder") << "en_US"
                                                  << "system"
                                                  << "system/en-us.lm.bin";
    // A missing dictionary, or an empty acoustic file, makes the whole folder no model.
    QTest::newRow("system folder without its dictionary") << "en-US"
                                                          << "system-no-dict"
                                                          << "";
    QTest::newRow("system folder with an empty acoustic file") << "en-US"
                                                               << "system-empty-means"
                                                               << "";
    QTest::newRow("no system model for fi-FI") << "fi-FI"
                                               << "system"
                                               << "";
    QTest::newRow("fi-FI from the user folder") << "fi-FI"
                                                << "user-fi"
                                                << "user/fi-FI/suomi.lm.bin";
    // Both separators, - and _, find the same folder.
    QTest::newRow("fi_FI finds the fi-FI folder") << "fi_FI"
                                                  << "user-fi"
                                                  << "user/fi-FI/suomi.lm.bin";
    // Two .dict files in one folder give no model at all rather than one of them.
    QTest::newRow("user folder with two dictionaries") << "fi-FI"
                                                       << "user-fi-two-dicts"
                                                       << "";
    QTest::newRow("user folder with an empty dictionary") << "fi-FI"
                                                          << "user-fi-empty-dict"
                                                          << "";
    QTest::newRow("user folder without an acoustic model") << "fi-FI"
                                                           << "user-fi-no-acoustic"
                                                           << "";
    // With both folders complete the user's model wins; once the user's dictionary is removed,
    // lookup falls back to the system model.
    QTest::newRow("the user's en-US comes first") << "en-US"
                                                  << "system+user-en"
                                                  << "user/en-US/own.lm";
    QTest::newRow("a broken user en-US leaves the system one") << "en-US"
                                                               << "system+user-en-broken"
                                                               << "system/en-us.lm.bin";
}

void TestSpeechRecognition::modelLookup()
{
    QFETCH(QString, locale);
    QFETCH(QString, layout);
    QFETCH(QString, expected);

    QTemporaryDir root;
    const QString system = root.filePath(QStringLiteral("system"));
    const QString user = root.filePath(QStringLiteral("user"));
    // Layouts are read by prefix and suffix: system writes the en-us model and user-fi the Finnish
    // one, any layout holding user-en adds a user en-US model, and the rest of the name then
    // breaks one file.
    if (layout.startsWith(QLatin1String("system"))) {
        writeModel(system, QStringLiteral("en-us"), QStringLiteral("en-us.lm.bin"),
                   QStringLiteral("cmudict-en-us.dict"));
        if (layout == QLatin1String("system-no-dict"))
            QVERIFY(QFile::remove(system + QStringLiteral("/cmudict-en-us.dict")));
        if (layout == QLatin1String("system-empty-means"))
            QVERIFY(testsupport::writeAll(system + QStringLiteral("/en-us/means"), {}));
    }
    if (layout.startsWith(QLatin1String("user-fi"))) {
        const QString fi = user + QStringLiteral("/fi-FI");
        writeModel(fi, QStringLiteral("akustinen"), QStringLiteral("suomi.lm.bin"), QStringLiteral("suomi.dict"));
        if (layout.endsWith(QLatin1String("two-dicts")))
            QVERIFY(testsupport::writeAll(fi + QStringLiteral("/muut.dict"), "x"));
        if (layout.endsWith(QLatin1String("empty-dict")))
            QVERIFY(testsupport::writeAll(fi + QStringLiteral("/suomi.dict"), {}));
        if (layout.endsWith(QLatin1String("no-acoustic")))
            QVERIFY(QFile::remove(fi + QStringLiteral("/akustinen/mdef")));
    }
    if (layout.contains(QLatin1String("user-en"))) {
        writeModel(user + QStringLiteral("/en-US"), QStringLiteral("am"), QStringLiteral("own.lm"),
                   QStringLiteral("own.dict"));
        if (layout.endsWith(QLatin1String("broken")))
            QVERIFY(QFile::remove(user + QStringLiteral("/en-US/own.dict")));
    }

    PocketSphinxCatalog catalog({system, user, {}, {}});
    const std::optional<SpeechModel> model = catalog.model(locale);
    // A found model's languageModel is made relative to root, e.g. root/system/en-us.lm.bin gives
    // system/en-us.lm.bin; no model gives an empty string, which matches the rows that expect
    // none.
    QCOMPARE(model ? QDir(root.path()).relativeFilePath(model->languageModel) : QString(), expected);

    // Every locale identifier gets a recogniser; only one with a model
    // recognises on this machine.
    const std::shared_ptr<SpeechRecognizer> recognizer = catalog.recognizer(locale);
    QVERIFY(recognizer);
    QCOMPARE(recognizer->supportsOnDeviceRecognition(), model.has_value());
}

void TestSpeechRecognition::localeIdentifiers_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("hasRecognizer");
    // Well-formed identifiers such as sv-SE and zh-Hant-TW get a recogniser even without a model;
    // an empty one, a path, a space or a trailing separator gets none.
    QTest::newRow("sv-SE") << "sv-SE" << true;
    QTest::newRow("zh-Hant-TW") << "zh-Hant-TW" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("a path upwards") << "../en-US" << false;
    QTest::newRow("an absolute path") << "/usr/share" << false;
    QTest::newRow("a space") << "en US" << false;
    QTest::newRow("a trailing separator") << "en-" << false;
}

void TestSpeechRecognition::localeIdentifiers()
{
    QFETCH(QString, locale);
    QFETCH(bool, hasRecognizer);
    PocketSphinxCatalog catalog({systemModels, {}, {}, {}});
    QCOMPARE(catalog.recognizer(locale) != nullptr, hasRecognizer);
}

void TestSpeechRecognition::installedModelIsFound()
{
    // The model folder named at build time holds the installed en-US model.
    const std::optional<SpeechModel> model =
        PocketSphinxCatalog(PocketSphinxCatalog::standardOptions({})).model(QStringLiteral("en-US"));
    QVERIFY(model);
    QCOMPARE(model->acousticModel, systemModels + QStringLiteral("/en-us"));
    // That folder holds no Finnish model.
    QVERIFY(!PocketSphinxCatalog({systemModels, {}, {}, {}}).model(QStringLiteral("fi-FI")));
}

void TestSpeechRecognition::modelThatDoesNotLoadIsUnavailable()
{
    QTemporaryDir user;
    const QString folder = user.filePath(QStringLiteral("xx-XX"));
    QVERIFY(QDir().mkpath(folder));
    // Links lend the real acoustic model and dictionary, so only the language model is bad: the
    // folder passes lookup, as the next check shows, but fails to load.
    QVERIFY(QFile::link(systemModels + QStringLiteral("/en-us"), folder + QStringLiteral("/en-us")));
    QVERIFY(QFile::link(systemModels + QStringLiteral("/cmudict-en-us.dict"), folder + QStringLiteral("/en.dict")));
    QVERIFY(testsupport::writeAll(folder + QStringLiteral("/en.lm.bin"), "not a language model"));

    PocketSphinxCatalog catalog({{}, user.path(), {}, {}});
    const auto recognizer = catalog.recognizer(QStringLiteral("xx-XX"));
    QVERIFY(recognizer->supportsOnDeviceRecognition());
    QString reason;
    QCOMPARE(prepareAndWait(*recognizer, &reason), Unavailable);
    // PocketSphinx says nothing of why; the library is there.
    QCOMPARE(reason, QString());
}

void TestSpeechRecognition::missingLibraryIsNamed()
{
    PocketSphinxCatalog::Options options = grammarOptions();
    // A library name that cannot be opened; the reason has to begin with that name, followed by
    // the loader's message.
    options.library = "libkesu-absent.so.7";
    PocketSphinxCatalog catalog(options);
    const auto recognizer = catalog.recognizer(QStringLiteral("en-US"));
    QVERIFY(recognizer->supportsOnDeviceRecognition());
    QString reason;
    QCOMPARE(prepareAndWait(*recognizer, &reason), Unavailable);
    QVERIFY2(reason.startsWith(QStringLiteral("libkesu-absent.so.7 could not be opened: ")), qPrintable(reason));

    // Asked again, the library is not there either, and the reason stays.
    QString again;
    // A new recogniser from the same catalogue meets the same failure and gives the very same
    // reason.
    QCOMPARE(prepareAndWait(*catalog.recognizer(QStringLiteral("en-US")), &again), Unavailable);
    QCOMPARE(again, reason);
}

void TestSpeechRecognition::decodesSpeechAcrossPauses()
{
    PocketSphinxCatalog catalog(grammarOptions());
    const auto recognizer = catalog.recognizer(QStringLiteral("en-US"));
    QVERIFY(recognizer->supportsOnDeviceRecognition());
    QCOMPARE(prepareAndWait(*recognizer), Available);

    auto request = std::make_shared<SpeechAudioRequest>();
    // With partial results asked for, every report before the last is a partial.
    request->shouldReportPartialResults = true;
    auto reports = std::make_shared<Reports>();
    const auto task = recognizer->startTask(request, Reports::handlerFor(reports));

    // Half a second of silence, the first phrase, a one-second pause, the second phrase and a
    // closing second of silence.
    const QByteArray audio =
        testsupport::silence(0.5) + m_first + testsupport::silence(1.0) + m_second + testsupport::silence(1.0);
    // In blocks of 1023 bytes, so samples are split between blocks.
    for (qsizetype at = 0; at < audio.size(); at += 1023)
        request->append(audio.mid(at, 1023));
    request->endAudio();
    // Decoding gets up to 60 seconds to end with a final report or an error.
    QTRY_VERIFY_WITH_TIMEOUT(reports->ended(), 60000);

    const QList<Reports::Report> all = reports->all();
    const QString whole = testsupport::firstPhrase + QLatin1Char(' ') + testsupport::secondPhrase;
    // The final text joins both phrases with one space, so the words from before the pause are
    // kept.
    QCOMPARE(all.last().text, whole);
    QVERIFY(all.last().isFinal);
    QCOMPARE(all.last().error, std::nullopt);

    QStringList partials;
    // Every report but the last is a partial without an error and arrives off the main thread.
    for (const Reports::Report &report : all.mid(0, all.size() - 1)) {
        QVERIFY(!report.isFinal);
        QVERIFY(!report.error);
        QVERIFY(!report.onMainThread);
        partials.append(*report.text);
    }
    // The transcript grows word by word while speech goes on, and the first
    // phrase stays in front of the second after the pause.
    QVERIFY2(partials.size() >= 4, qPrintable(partials.join(QLatin1String(" | "))));
    QVERIFY(partials.contains(testsupport::firstPhrase));
    QVERIFY(partials.contains(QStringLiteral("open the")));
    // From the first partial that equals the whole first phrase onward, each partial starts with
    // that phrase.
    const qsizetype afterPause = partials.indexOf(testsupport::firstPhrase);
    for (const QString &later : partials.mid(afterPause))
        QVERIFY2(later.startsWith(testsupport::firstPhrase), qPrintable(later));
    // A partial with "buy milk" after the first phrase shows the transcript growing after the
    // pause.
    QVERIFY(partials.contains(testsupport::firstPhrase + QStringLiteral(" buy milk")));
}

void TestSpeechRecognition::brokenInputEndsWithTextAndError()
{
    PocketSphinxCatalog catalog(grammarOptions());
    const auto recognizer = catalog.recognizer(QStringLiteral("en-US"));
    QCOMPARE(prepareAndWait(*recognizer), Available);
    auto request = std::make_shared<SpeechAudioRequest>();
    auto reports = std::make_shared<Reports>();
    const auto task = recognizer->startTask(request, Reports::handlerFor(reports));

    // No pause after the speech: its words are still recognised.
    request->append(testsupport::silence(0.3) + m_second);
    // endAudio() with a text ends the input with that error; the append after it does not reach
    // the decoder, since the final text holds only the second phrase.
    request->endAudio(QStringLiteral("the sound input stopped delivering sound"));
    request->append(m_first);
    QTRY_VERIFY_WITH_TIMEOUT(reports->ended(), 60000);

    const QList<Reports::Report> all = reports->all();
    QCOMPARE(all.size(), 1); // no partials were asked for
    QCOMPARE(all.last().text, testsupport::secondPhrase);
    QVERIFY(all.last().isFinal);
    QCOMPARE(all.last().error, QStringLiteral("the sound input stopped delivering sound"));
}

void TestSpeechRecognition::cancelledTaskReportsNothing()
{
    PocketSphinxCatalog catalog(grammarOptions());
    const auto recognizer = catalog.recognizer(QStringLiteral("en-US"));
    QCOMPARE(prepareAndWait(*recognizer), Available);
    auto request = std::make_shared<SpeechAudioRequest>();
    request->shouldReportPartialResults = true;
    auto reports = std::make_shared<Reports>();
    const auto task = recognizer->startTask(request, Reports::handlerFor(reports));

    // Cancelled before any audio is given, the task must not call its handler, even though audio
    // and its end still follow.
    task->cancel();
    request->append(testsupport::silence(0.3) + m_first + testsupport::silence(1.0));
    request->endAudio();
    // The catalogue decodes on one thread in order: once a later request has
    // its answer, everything before it has been dealt with.
    const auto later = catalog.recognizer(QStringLiteral("sv-SE"));
    QCOMPARE(prepareAndWait(*later), Available);
    // No report at all: the cancelled task stayed silent about the audio it was given.
    QCOMPARE(reports->all().size(), 0);
}

QTEST_GUILESS_MAIN(TestSpeechRecognition)
#include "test_speechrecognition.moc"
