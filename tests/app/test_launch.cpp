#include "testsupport/tempfolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Starts the real program, as a user would, with HOME and the XDG folders in
// a scratch folder.
class TestLaunch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsAndKeepsRunning_data();
    void startsAndKeepsRunning();
    void oneKesuPerJournal();
    void folderMovedUnderTheFirst_data();
    void folderMovedUnderTheFirst();
    void nobodyElseAnswersForKesu_data();
    void nobodyElseAnswersForKesu();
    void takesTheOpenFilesItIsAllowed();

private:
    QProcessEnvironment environment(const QString &home) const;
};

namespace {

// What Kesu names its socket after: the data folder's resolved path.
QString socketName(const QString &dataFolder)
{
    const QByteArray path = QFileInfo(dataFolder).canonicalFilePath().toUtf8();
    return QStringLiteral("kesu-") +
           QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(16));
}

// A local socket listening at path, run by another account (user nobody)
// unless asRoot; it prints "listening", then every request it gets.
struct Listener
{
    QProcess process;
    QByteArray heard;

    bool start(const QString &path, bool asRoot)
    {
        const QString script = QStringLiteral(
            "import socket, sys\n"
            "s = socket.socket(socket.AF_UNIX)\n"
            "s.bind(sys.argv[1])\n"
            "s.listen(8)\n"
            "print('listening', flush=True)\n"
            "while True:\n"
            "    c, _ = s.accept()\n"
            "    print(c.recv(100).decode(errors='replace'), flush=True)\n"
            "    c.close()\n");
        QStringList args{QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"), script, path};
        if (!asRoot)
            args = QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                               QStringLiteral("--clear-groups")} +
                   args;
        if (asRoot)
            process.start(args.takeFirst(), args);
        else
            process.start(QStringLiteral("setpriv"), args);
        return QTest::qWaitFor(
            [&] {
                heard += process.readAllStandardOutput();
                return heard.contains("listening") || process.state() == QProcess::NotRunning;
            },
            10000) &&
               heard.contains("listening");
    }
    ~Listener()
    {
        process.kill();
        process.waitForFinished();
    }
};

} // namespace

QProcessEnvironment TestLaunch::environment(const QString &home) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    // No session bus: a keyring lookup fails at once instead of waiting on
    // an unlock prompt.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/kesu-test-bus"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The user's own runtime folder, as a desktop session has it.
    const QString run = home + QStringLiteral("/run");
    QDir().mkpath(run);
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    return env;
}

void TestLaunch::startsAndKeepsRunning_data()
{
    QTest::addColumn<QByteArray>("journal"); // empty: first launch
    QTest::newRow("first launch") << QByteArray();
    QTest::newRow("unreadable journal") << QByteArray("{\"version\":3,\"entries\":[],\"projects\":[]}");
}

void TestLaunch::startsAndKeepsRunning()
{
    QFETCH(QByteArray, journal);
    QTemporaryDir home;
    const QString data = home.path() + QStringLiteral("/data/Solvane");
    if (!journal.isEmpty())
        QVERIFY(testsupport::writeAll(data + QStringLiteral("/entries.json"), journal));

    QProcess kesu;
    kesu.setProcessEnvironment(environment(home.path()));
    kesu.setProcessChannelMode(QProcess::ForwardedChannels);
    kesu.start(QStringLiteral(KESU_BINARY), {});
    QVERIFY(kesu.waitForStarted());

    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(data + QStringLiteral("/Images")).isDir(), 10000);
    QVERIFY(!kesu.waitForFinished(1000));
    QCOMPARE(kesu.state(), QProcess::Running);

    if (journal.isEmpty())
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("/entries.json")));
    else
        QCOMPARE(testsupport::readAll(data + QStringLiteral("/entries.json")), journal);

    kesu.terminate();
    QVERIFY(kesu.waitForFinished(5000));
}

void TestLaunch::oneKesuPerJournal()
{
    QTemporaryDir home;
    const QString data = home.path() + QStringLiteral("/data/Solvane");
    const auto start = [&](QProcess &p) {
        p.setProcessEnvironment(environment(home.path()));
        p.start(QStringLiteral(KESU_BINARY), {});
        QVERIFY(p.waitForStarted());
    };

    QProcess first;
    start(first);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(data + QStringLiteral("/Images")).isDir(), 10000);

    // A second start on the same journal hands over to the first and leaves.
    QProcess second;
    start(second);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.readAllStandardError().contains("its window has been brought forward"));
    QCOMPARE(first.state(), QProcess::Running);

    // The same journal reached through a link is the same Kesu, whose socket
    // the second start finds.
    QVERIFY(QFile::link(home.path() + QStringLiteral("/data"), home.path() + QStringLiteral("/linked")));
    QProcess throughLink;
    QProcessEnvironment linked = environment(home.path());
    linked.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/linked"));
    throughLink.setProcessEnvironment(linked);
    throughLink.start(QStringLiteral(KESU_BINARY), {});
    QVERIFY(throughLink.waitForFinished(10000));
    QCOMPARE(throughLink.exitCode(), 0);
    QVERIFY(throughLink.readAllStandardError().contains("its window has been brought forward"));
    QCOMPARE(first.state(), QProcess::Running);

    // A Kesu that died without cleaning up does not keep the journal locked.
    first.kill();
    QVERIFY(first.waitForFinished(5000));
    QProcess third;
    start(third);
    QVERIFY(!third.waitForFinished(1500));
    third.terminate();
    QVERIFY(third.waitForFinished(5000));
}

void TestLaunch::folderMovedUnderTheFirst_data()
{
    QTest::addColumn<bool>("replaced"); // else moved away
    QTest::newRow("moved away") << false;
    QTest::newRow("replaced by a backup") << true;
}

// Moved away, the folder is still the first Kesu's: a second start hands
// over and creates nothing at the path (a folder made there would catch the
// user's moving the folder back). Replaced, the folder at the path is
// nobody's, as its free lock says: the second start opens it, and the first
// saves nothing into it.
void TestLaunch::folderMovedUnderTheFirst()
{
    QFETCH(bool, replaced);
    QTemporaryDir home;
    const QString data = home.path() + QStringLiteral("/data/Solvane");
    QProcess first;
    first.setProcessEnvironment(environment(home.path()));
    first.start(QStringLiteral(KESU_BINARY), {});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(data + QStringLiteral("/Images")).isDir(), 10000);

    QVERIFY(QDir().rename(data, data + QStringLiteral("-moved")));
    if (replaced)
        QVERIFY(testsupport::writeAll(data + QStringLiteral("/entries.json"), "[]"));
    QProcess second;
    second.setProcessEnvironment(environment(home.path()));
    second.start(QStringLiteral(KESU_BINARY), {});
    if (replaced) {
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(data + QStringLiteral("/Images")).isDir(), 10000);
        QCOMPARE(second.state(), QProcess::Running);
        second.terminate();
        QVERIFY(second.waitForFinished(5000));
    } else {
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardError().contains("its window has been brought forward"));
        QVERIFY(!QFileInfo::exists(data));
        QVERIFY(!QFileInfo(data).isSymLink());
    }
    QCOMPARE(first.state(), QProcess::Running);
    first.terminate();
    QVERIFY(first.waitForFinished(5000));
}

void TestLaunch::nobodyElseAnswersForKesu_data()
{
    QTest::addColumn<QString>("place"); // the listener's folder, under HOME
    QTest::addColumn<bool>("runtimeFolder"); // XDG_RUNTIME_DIR set
    QTest::addColumn<bool>("asRoot");        // else as user nobody
    QTest::addColumn<bool>("stale");         // a socket file nobody listens on

    // Where the socket was once: the temporary folder all users share.
    QTest::newRow("another user in the shared folder") << "tmp" << true << false << false;
    QTest::newRow("another user, no runtime folder") << "tmp" << false << false << false;
    // Without a runtime folder Kesu makes one of its own there; one made
    // first by someone else is refused.
    QTest::newRow("another user's folder in place of Kesu's") << "tmp/kesu-0" << false << false << false;
    // The lock on the folder is free, so no Kesu works on it: whatever
    // answers in the user's own folder is not one.
    QTest::newRow("answering with the lock free") << "run" << true << true << false;
    QTest::newRow("stale socket") << "run" << true << true << true;
}

void TestLaunch::nobodyElseAnswersForKesu()
{
    QFETCH(QString, place);
    QFETCH(bool, runtimeFolder);
    QFETCH(bool, asRoot);
    QFETCH(bool, stale);
    if (::getuid() != 0)
        QSKIP("Runs as root, to act as another user.");
    QTemporaryDir home;
    // Other users may pass through, as in /tmp.
    QVERIFY(QFile::setPermissions(home.path(), QFile::permissions(home.path()) | QFile::ExeOther));
    const QString data = home.path() + QStringLiteral("/data/Solvane");
    QVERIFY(QDir().mkpath(data));
    QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/tmp")));
    QCOMPARE(::chmod(QFile::encodeName(home.path() + QStringLiteral("/tmp")).constData(), 01777), 0);
    QProcessEnvironment env = environment(home.path());
    if (!runtimeFolder)
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));

    Listener other;
    const QString folder = home.path() + QLatin1Char('/') + place;
    if (place.contains(u'/')) {
        // Made by the other user, as it would be in the shared folder.
        QProcess mkdir;
        mkdir.start(QStringLiteral("setpriv"), {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "mkdir", "-m",
                                                 "0700", folder});
        QVERIFY(mkdir.waitForFinished() && mkdir.exitCode() == 0);
    }
    QVERIFY(other.start(folder + QLatin1Char('/') + socketName(data), asRoot));
    if (stale) {
        other.process.kill();
        QVERIFY(other.process.waitForFinished());
    }

    QProcess kesu;
    kesu.setProcessEnvironment(env);
    kesu.start(QStringLiteral(KESU_BINARY), {});
    QVERIFY(kesu.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(data + QStringLiteral("/Images")).isDir() ||
                                 kesu.state() == QProcess::NotRunning,
                             10000);
    QCOMPARE(kesu.state(), QProcess::Running);
    other.heard += other.process.readAllStandardOutput();
    QVERIFY2(!other.heard.contains("show"), other.heard.constData());

    // And the Kesu that started is the one a second start finds.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(KESU_BINARY), {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    const QByteArray said = second.readAllStandardError();
    if (place.contains(u'/'))
        QVERIFY2(said.contains("could not be brought forward"), said.constData());
    else
        QVERIFY2(said.contains("its window has been brought forward"), said.constData());
    other.heard += other.process.readAllStandardOutput();
    QVERIFY2(!other.heard.contains("show"), other.heard.constData());
    QCOMPARE(kesu.state(), QProcess::Running);
    kesu.terminate();
    QVERIFY(kesu.waitForFinished(5000));
}

void TestLaunch::takesTheOpenFilesItIsAllowed()
{
    // Started as a desktop session often starts programs: 1,024 files,
    // though many more are allowed.
    rlimit files{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &files), 0);
    if (files.rlim_max <= 1024)
        QSKIP("This system allows no more than 1,024 open files.");
    QTemporaryDir home;
    QProcess kesu;
    kesu.setProcessEnvironment(environment(home.path()));
    kesu.setChildProcessModifier([] {
        rlimit lowered{};
        ::getrlimit(RLIMIT_NOFILE, &lowered);
        lowered.rlim_cur = 1024;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    });
    kesu.start(QStringLiteral(KESU_BINARY), {});
    QVERIFY(kesu.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(home.path() + QStringLiteral("/data/Solvane/Images")).isDir(), 10000);

    const QString limits =
        QString::fromLatin1(testsupport::readAll(QStringLiteral("/proc/%1/limits").arg(kesu.processId())));
    const qsizetype line = limits.indexOf(QStringLiteral("Max open files"));
    QVERIFY(line >= 0);
    const QStringList fields =
        limits.mid(line + 14, limits.indexOf(u'\n', line) - line - 14).split(u' ', Qt::SkipEmptyParts);
    QCOMPARE(fields.value(0), QString::number(files.rlim_max));
    QCOMPARE(fields.value(1), QString::number(files.rlim_max));
    kesu.terminate();
    QVERIFY(kesu.waitForFinished(5000));
}

QTEST_GUILESS_MAIN(TestLaunch)
#include "test_launch.moc"
