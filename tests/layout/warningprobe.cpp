// A test program whose functions warn in each of the ways the tests' main()
// must tell apart; test_warningsheard runs it and reads the outcome.
#include "testsupport/warningsheard.h"

#include <QObject>
#include <QTest>

#include <thread>

class WarningProbe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quiet() { qDebug("only a debug line"); }
    void unexpectedWarning() { qWarning("a warning nobody declared"); }
    void declaredWarning()
    {
        QTest::ignoreMessage(QtWarningMsg, "a warning declared");
        qWarning("a warning declared");
    }
    void warningsExpectedWhileInScope()
    {
        // While this object lives, warnings matching the pattern are expected and do not fail the
        // function.
        testsupport::ExpectedWarnings saves(QRegularExpression(QStringLiteral("^Could not save: ")));
        qWarning("Could not save: Is a directory");
        qWarning("Could not save: No space left on device");
    }
    void warningAfterTheScope()
    {
        {
            // The scope ends before the warning, so the warning below counts as undeclared.
            testsupport::ExpectedWarnings saves(QRegularExpression(QStringLiteral("^Could not save: ")));
        }
        qWarning("Could not save: Is a directory");
    }
    void otherWarningInTheScope()
    {
        testsupport::ExpectedWarnings saves(QRegularExpression(QStringLiteral("^Could not save: ")));
        // The pattern is active, but this text does not match it, so the warning still fails.
        qWarning("Could not load");
    }
    // This text is the offscreen platform's own warning, which the main() lets pass.
    void offscreenPlatformNoise() { qWarning("This plugin does not support raise()"); }
    void warningOnAnotherThread()
    {
        // join() makes the worker's warning come out while this function is still running.
        std::thread([] { qWarning("a warning from a worker"); }).join();
    }
};

QTEST_APPLESS_MAIN(WarningProbe)
#include "warningprobe.moc"
