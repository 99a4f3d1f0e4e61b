// The real program on a full disk: a capture is never reported as saved
// when it was not, the draft waits in the open panel, and once there is
// room again the same Enter saves it.
#include "testsupport/fulldisk.h"
#include "testsupport/screenshots.h"
#include "testsupport/tempfolder.h"
#include "testsupport/x11tools.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using testsupport::activeWindowName;
using testsupport::activeWindowPid;
using testsupport::runXdotool;

namespace {

bool panelShown()
{
    return !runXdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                        QStringLiteral("Kesu quick capture")})
                .isEmpty();
}

QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(testsupport::readAll(path)).object();
}

// Writes until the file system has no room left.
void fill(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    static char block[65536];
    for (const std::size_t chunk : {sizeof block, std::size_t(512), std::size_t(1)}) {
        while (::write(fd, block, chunk) > 0) {
        }
    }
    ::close(fd);
}

} // namespace

class TestFullDiskEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void captureOnAFullDiskKeepsTheDraft();
};

void TestFullDiskEndToEnd::captureOnAFullDiskKeepsTheDraft()
{
    QTemporaryDir home;
    const QString dataHome = home.path() + QStringLiteral("/data");
    QVERIFY(QDir().mkpath(dataHome));
    const QByteArray mountPoint = QFile::encodeName(dataHome);
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=1m,mode=0755") != 0)
        KESU_CANNOT_MAKE_A_FULL_DISK(QString::fromLocal8Bit(std::strerror(errno)));
    const auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });

    // A journal of twelve entries, on the small file system; settings elsewhere.
    const QString journal = dataHome + QStringLiteral("/Solvane/entries.json");
    const QString settings = home.path() + QStringLiteral("/config/Kesu/settings.json");
    QJsonArray entries;
    for (int i = 0; i < 12; ++i) {
        entries.append(
            QJsonObject{{"id", QStringLiteral("5B1E2C3D-4F50-4A6B-9C7D-8E9FA0B1C2%1").arg(i, 2, 10, QChar('0'))},
                        {"text", QStringLiteral("Thought %1").arg(i)},
                        {"kind", "Idea"},
                        {"date", 700000000 + i},
                        {"completed", false},
                        {"archived", false}});
    }
    QVERIFY(testsupport::writeAll(
        journal, QJsonDocument(QJsonObject{{"version", 2}, {"entries", entries}, {"projects", QJsonArray()}})
                     .toJson(QJsonDocument::Compact)));
    const QByteArray before = testsupport::readAll(journal);

    QProcess kesu;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    // With a display and a locked keyring, a credential lookup would wait on a prompt.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + home.path() + QStringLiteral("/no-bus"));
    kesu.setProcessEnvironment(env);
    kesu.start(QStringLiteral(KESU_BINARY), {});
    QVERIFY(kesu.waitForStarted());
    const auto stop = qScopeGuard([&] {
        kesu.kill();
        kesu.waitForFinished(5000);
    });
    QTRY_COMPARE_WITH_TIMEOUT(activeWindowPid(), kesu.processId(), 10000);
    QString log;
    const auto readLog = [&] {
        log += QString::fromLocal8Bit(kesu.readAllStandardError());
        return log;
    };

    const QString filler = dataHome + QStringLiteral("/filler");
    fill(filler);
    const QDir folder(dataHome + QStringLiteral("/Solvane"));
    const QStringList names = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    runXdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
    QTRY_VERIFY_WITH_TIMEOUT(activeWindowName().startsWith(QStringLiteral("Kesu quick capture")), 10000);
    // The editor takes the focus a turn after the panel shows: a key sent
    // earlier is lost, so the first one goes again until the draft has it.
    const auto draftNow = [&] { return readJson(settings).value(QStringLiteral("captureDraft")).toString(); };
    for (int attempt = 0; attempt < 20 && draftNow().isEmpty(); ++attempt) {
        runXdotool({QStringLiteral("type"), QStringLiteral("P")});
        (void)QTest::qWaitFor([&] { return !draftNow().isEmpty(); }, 500);
    }
    QVERIFY(!draftNow().isEmpty());
    runXdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("lant roses")});
    QTRY_VERIFY_WITH_TIMEOUT(
        readJson(settings).value(QStringLiteral("captureDraft")).toString().endsWith(QStringLiteral("lant roses")),
        10000);
    const QString draft = readJson(settings).value(QStringLiteral("captureDraft")).toString();

    runXdotool({QStringLiteral("key"), QStringLiteral("Return")});
    (void)QTest::qWaitFor([&] { return readLog().contains(QStringLiteral("Could not save: ")); }, 10000);
    if (testsupport::screenshotsWanted())
        testsupport::keepScreenshot(QGuiApplication::primaryScreen()->grabWindow(0), QStringLiteral("full-disk-capture"));
    QVERIFY2(log.contains(QStringLiteral("Could not save: No space left on device")), qPrintable(log));
    // Still open, with its draft; the journal as it was.
    QVERIFY(panelShown());
    QVERIFY(activeWindowName().startsWith(QStringLiteral("Kesu quick capture")));
    QCOMPARE(readJson(settings).value(QStringLiteral("captureDraft")).toString(), draft);
    QCOMPARE(testsupport::readAll(journal), before);
    // Nothing left beside it.
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), names);

    // Room again: the same Enter saves, the panel goes.
    QVERIFY(QFile::remove(filler));
    runXdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QTRY_COMPARE_WITH_TIMEOUT(readJson(journal).value(QStringLiteral("entries")).toArray().size(), 13, 10000);
    QCOMPARE(readJson(journal).value(QStringLiteral("entries")).toArray().last().toObject().value("text").toString(),
             draft.trimmed());
    QTRY_VERIFY_WITH_TIMEOUT(!panelShown(), 5000);
}

QTEST_MAIN(TestFullDiskEndToEnd)
#include "test_fulldisk_e2e_x11.moc"
