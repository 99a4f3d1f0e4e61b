#include "capture/voicecapture.h"
#include "platform/speech/pocketsphinxrecognizer.h"
#include "testsupport/synthspeech.h"
#include "testsupport/tempfolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kesu;

// Dictation end to end on this machine's own backends: a private sound server
// (tests/capture/run-with-pulseaudio.sh) whose microphone is a pipe, speech
// made by espeak-ng spoken into it in real time, PocketSphinx decoding it.
class TestDictationAudio : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void dictatesWhatIsSpoken();
    void noMicrophoneIsReported();

private:
    DictationBackends backends() const;
    void speak(const QByteArray &samples);

    QString m_microphone;
    QTemporaryDir m_scratch;
    QByteArray m_first;
    QByteArray m_second;
};

void TestDictationAudio::initTestCase()
{
    m_microphone = qEnvironmentVariable("KESU_TEST_MICROPHONE");
    QString problem;
    m_first = testsupport::synthesizedSpeech(testsupport::firstPhrase, &problem);
    QVERIFY2(!m_first.isEmpty(), qPrintable(problem));
    m_second = testsupport::synthesizedSpeech(testsupport::secondPhrase, &problem);
    QVERIFY2(!m_second.isEmpty(), qPrintable(problem));
    QVERIFY(
        testsupport::writeAll(m_scratch.filePath(QStringLiteral("dictation.gram")), testsupport::dictationGrammar()));
}

DictationBackends TestDictationAudio::backends() const
{
    DictationBackends backends = DictationBackends::system();
    PocketSphinxCatalog::Options options = PocketSphinxCatalog::standardOptions({});
    options.grammarFile = m_scratch.filePath(QStringLiteral("dictation.gram"));
    backends.recognizers = std::make_shared<PocketSphinxCatalog>(options);
    return backends;
}

// Writes the samples into the microphone at the pace of speech, keeping the
// event loop (and with it the sound input) running.
void TestDictationAudio::speak(const QByteArray &samples)
{
    QFile pipe(m_microphone);
    QVERIFY2(pipe.open(QIODevice::WriteOnly | QIODevice::Unbuffered), qPrintable(pipe.errorString()));
    constexpr qsizetype tenthOfASecond = 3200;
    for (qsizetype at = 0; at < samples.size(); at += tenthOfASecond) {
        const QByteArray chunk = samples.mid(at, tenthOfASecond);
        QCOMPARE(pipe.write(chunk), chunk.size());
        // Speech comes at the pace it is spoken: the time is the input here,
        // a tenth of a second of sound per tenth of a second.
        QTest::qWait(100);
    }
}

void TestDictationAudio::dictatesWhatIsSpoken()
{
    if (m_microphone.isEmpty())
        QSKIP("needs the sound server of run-with-pulseaudio.sh");

    VoiceCapture voice(backends());
    QStringList transcripts;
    connect(&voice, &VoiceCapture::transcriptChanged, this, [&] { transcripts.append(voice.transcript()); });
    const QUuid owner = QUuid::createUuid();
    voice.start(QStringLiteral("en-US"), owner);
    QVERIFY(voice.isPreparing());
    QTRY_VERIFY_WITH_TIMEOUT(!voice.isPreparing(), 30000);
    QVERIFY2(voice.isRecording(), qPrintable(voice.error().value_or(QString())));

    speak(testsupport::silence(0.5) + m_first + testsupport::silence(1.0) + m_second + testsupport::silence(1.0));
    const QString whole = testsupport::firstPhrase + QLatin1Char(' ') + testsupport::secondPhrase;
    QTRY_COMPARE_WITH_TIMEOUT(voice.transcript(), whole, 30000);
    QVERIFY(voice.isRecording());

    voice.stop();
    QVERIFY(!voice.isRecording());
    // Negative wait: words the recogniser still had on its way must not reach
    // the transcript after the stop, and nothing signals that none came.
    QTest::qWait(300);
    QCOMPARE(voice.transcript(), whole);
    QCOMPARE(voice.error(), std::nullopt);
    QCOMPARE(voice.owner(), owner);

    // The transcript grew while the words came, and the first phrase stayed
    // in front once the pause had ended it.
    QVERIFY2(transcripts.size() >= 4, qPrintable(transcripts.join(QLatin1String(" | "))));
    QVERIFY2(transcripts.contains(QStringLiteral("open the")), qPrintable(transcripts.join(QLatin1String(" | "))));
    const qsizetype firstDone = transcripts.indexOf(testsupport::firstPhrase);
    QVERIFY(firstDone >= 0);
    for (const QString &later : transcripts.mid(firstDone))
        QVERIFY2(later.startsWith(testsupport::firstPhrase), qPrintable(later));
}

void TestDictationAudio::noMicrophoneIsReported()
{
    if (!m_microphone.isEmpty())
        QSKIP("needs the sound server of run-with-pulseaudio.sh --no-microphone");

    VoiceCapture voice(backends());
    voice.start(QStringLiteral("en-US"), QUuid::createUuid());
    QTRY_VERIFY_WITH_TIMEOUT(!voice.isPreparing(), 30000);
    QVERIFY(!voice.isRecording());
    QCOMPARE(voice.error(),
             QStringLiteral("No microphone is available. Check your computer\u2019s sound input settings."));
}

QTEST_GUILESS_MAIN(TestDictationAudio)
#include "test_dictationaudio.moc"
