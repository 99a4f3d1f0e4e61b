// The tests' main() fails a test function on a Qt warning it did not declare,
// and on nothing else.
#include <QProcess>
#include <QTest>

class TestWarningsHeard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row lists the probe's functions for one run and how many of them must fail.
    void outcomes_data()
    {
        QTest::addColumn<QStringList>("functions");
        QTest::addColumn<int>("failed");
        const auto row = [](const char *name, QStringList functions, int failed) {
            QTest::newRow(name) << functions << failed;
        };
        row("no warning", {QStringLiteral("quiet")}, 0);
        row("a warning nobody declared", {QStringLiteral("unexpectedWarning")}, 1);
        row("declared with ignoreMessage", {QStringLiteral("declaredWarning")}, 0);
        row("expected while in scope", {QStringLiteral("warningsExpectedWhileInScope")}, 0);
        row("after the scope ended", {QStringLiteral("warningAfterTheScope")}, 1);
        row("another warning in the scope", {QStringLiteral("otherWarningInTheScope")}, 1);
        row("the offscreen platform's own", {QStringLiteral("offscreenPlatformNoise")}, 0);
        row("from another thread", {QStringLiteral("warningOnAnotherThread")}, 0);
        // Three functions share one process. Only the first should fail, so an earlier failure
        // must not spill into the functions after it.
        row("a failure stays with its function",
            {QStringLiteral("unexpectedWarning"), QStringLiteral("quiet"), QStringLiteral("declaredWarning")}, 1);
    }

    void outcomes()
    {
        QFETCH(QStringList, functions);
        QFETCH(int, failed);
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform is set so the probe's offscreen-noise case matches the warning
        // that platform prints.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        probe.setProcessEnvironment(environment);
        probe.setProcessChannelMode(QProcess::MergedChannels);
        // The function names passed as arguments make QTest run only those functions of the probe.
        probe.start(QStringLiteral(WARNING_PROBE), functions);
        QVERIFY(probe.waitForFinished(30000));
        const QByteArray output = probe.readAll();
        QVERIFY2(probe.exitStatus() == QProcess::NormalExit, output.constData());
        // QTest exits with the number of failed functions, so the exit code gives the count
        // directly.
        QVERIFY2(probe.exitCode() == failed, output.constData());
        // Each failure caused by a warning prints this line once, so the count must match the exit
        // code too.
        QCOMPARE(output.count("Received a warning that resulted in a failure"), qsizetype(failed));
    }
};

// This runner starts child processes only and needs no application object.
QTEST_APPLESS_MAIN(TestWarningsHeard)
#include "test_warningsheard.moc"
