#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Speech for the real dictation tests, made on this machine by espeak-ng and
// converted by sox into what the sound input delivers: 16 kHz mono 16-bit
// little-endian samples.
namespace testsupport {

inline const QString firstPhrase = QStringLiteral("open the journal and write a note");
inline const QString secondPhrase = QStringLiteral("buy milk and eggs");

// Synthetic speech is decoded poorly against an open vocabulary; pinning the
// phrases makes the expected text exact while the decoder still does the work.
inline QByteArray dictationGrammar()
{
    return QStringLiteral("#JSGF V1.0;\ngrammar dictation;\npublic <utterance> = %1 | %2;\n")
        .arg(firstPhrase, secondPhrase)
        .toUtf8();
}

inline QByteArray silence(double seconds)
{
    return QByteArray(qsizetype(seconds * 16000) * 2, '\0');
}

// Empty, with the reason in problem, when a tool is missing or fails.
inline QByteArray synthesizedSpeech(const QString &text, QString *problem)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("speech.wav"));
    const QString raw = dir.filePath(QStringLiteral("speech.raw"));
    auto run = [problem](const QString &program, const QStringList &arguments) {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            *problem = program + QStringLiteral(" failed: ") + process.errorString() + QLatin1Char(' ') +
                       QString::fromLocal8Bit(process.readAllStandardError());
            return false;
        }
        return true;
    };
    if (!run(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"),
                                           QStringLiteral("150"), QStringLiteral("-w"), wav, text}))
        return {};
    if (!run(QStringLiteral("sox"),
             {wav, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"), QStringLiteral("1"),
              QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-e"), QStringLiteral("signed-integer"),
              QStringLiteral("-L"), QStringLiteral("-t"), QStringLiteral("raw"), raw}))
        return {};
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("sox wrote nothing");
        return {};
    }
    return file.readAll();
}

} // namespace testsupport
