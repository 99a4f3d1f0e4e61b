#include "testsupport/tempfolder.h"
#include "testsupport/x11tools.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using testsupport::activeWindowName;
using testsupport::activeWindowPid;
using testsupport::runXdotool;

namespace {

const QString gardenID = QStringLiteral("5B1E2C3D-4F50-4A6B-9C7D-8E9FA0B1C2D3");

QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(testsupport::readAll(path)).object();
}

} // namespace

// The whole road of one thought through the real program on a real X
// server: another application in front, the shortcut, typing, Enter, the
// journal file, and the focus back where it was.
class TestCaptureEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shortcutTypeEnterSavesIntoTheJournal();
};

void TestCaptureEndToEnd::shortcutTypeEnterSavesIntoTheJournal()
{
    QTemporaryDir home;
    const QString data = home.path() + QStringLiteral("/data/Solvane");
    const QString journal = data + QStringLiteral("/entries.json");
    const QString settings = home.path() + QStringLiteral("/config/Kesu/settings.json");
    const QJsonObject garden{
        {"id", gardenID}, {"name", "Garden"}, {"color", 0}, {"symbol", "leaf"}, {"aliases", QJsonArray{"gd"}}};
    const QJsonObject file{{"version", 2}, {"entries", QJsonArray()}, {"projects", QJsonArray{garden}}};
    QVERIFY(testsupport::writeAll(journal, QJsonDocument(file).toJson()));

    QProcess peer;
    peer.start(QStringLiteral(KESU_X11_PEER), {});
    QVERIFY(peer.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(activeWindowPid(), peer.processId(), 10000);
    const QString peerWindow = runXdotool({QStringLiteral("getactivewindow")});

    QProcess kesu;
    kesu.setProcessEnvironment(testsupport::scratchHomeEnvironment(home.path()));
    kesu.setProcessChannelMode(QProcess::ForwardedChannels);
    kesu.start(QStringLiteral(KESU_BINARY), {});
    QVERIFY(kesu.waitForStarted());
    // Its main window comes up in front; the user goes back to the other application.
    QTRY_COMPARE_WITH_TIMEOUT(activeWindowPid(), kesu.processId(), 10000);
    // The window manager may focus the new window before Kesu's own request to
    // activate it arrives; that request would take the focus back from the other
    // application. The capture panel's window is made once the main window has
    // painted while active, after the request went out.
    QTRY_VERIFY_WITH_TIMEOUT(!runXdotool({QStringLiteral("search"), QStringLiteral("--name"),
                                          QStringLiteral("Kesu quick capture")})
                                  .isEmpty(),
                             10000);
    runXdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), peerWindow});
    QTRY_COMPARE_WITH_TIMEOUT(activeWindowPid(), peer.processId(), 5000);

    runXdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
    // The editor takes the focus on the turn after the panel shows; the
    // window manager can make the panel active only later, after its own
    // round trips, and this test sees that later still.
    QTRY_VERIFY_WITH_TIMEOUT(activeWindowName().startsWith(QStringLiteral("Kesu quick capture")), 10000);
    runXdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("gd -i plant roses")});
    // The draft is kept as it is typed.
    QTRY_COMPARE_WITH_TIMEOUT(readJson(settings).value(QStringLiteral("captureDraft")).toString(),
                              QStringLiteral("gd -i plant roses"), 10000);
    runXdotool({QStringLiteral("key"), QStringLiteral("Return")});

    QTRY_COMPARE_WITH_TIMEOUT(readJson(journal).value(QStringLiteral("entries")).toArray().size(), 1, 10000);
    const QJsonObject entry = readJson(journal).value(QStringLiteral("entries")).toArray().first().toObject();
    QCOMPARE(entry.value(QStringLiteral("text")).toString(), QStringLiteral("plant roses"));
    QCOMPARE(entry.value(QStringLiteral("kind")).toString(), QStringLiteral("Idea"));
    QCOMPARE(entry.value(QStringLiteral("projectID")).toString(), gardenID);
    QCOMPARE(readJson(journal).value(QStringLiteral("projects")).toArray().first().toObject(), garden);
    // The emptied draft follows the journal as the panel hides.
    QTRY_COMPARE_WITH_TIMEOUT(readJson(settings).value(QStringLiteral("captureDraft")).toString(), QString(), 5000);

    // The panel is gone and the other application has the focus again.
    QTRY_COMPARE_WITH_TIMEOUT(activeWindowPid(), peer.processId(), 5000);
    QCOMPARE(runXdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                         QStringLiteral("Kesu quick capture")}),
             QString());

    kesu.terminate();
    QVERIFY(kesu.waitForFinished(5000));
    peer.kill();
    peer.waitForFinished();
}

QTEST_GUILESS_MAIN(TestCaptureEndToEnd)
#include "test_capture_e2e_x11.moc"
