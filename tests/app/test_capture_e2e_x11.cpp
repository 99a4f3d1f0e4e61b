#include "testsupport/tempfolder.h"
#include "testsupport/x11tools.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

using testsupport::activeWindowName;
using testsupport::activeWindowPid;
using testsupport::runXdotool;

namespace {

const QString gardenID = QStringLiteral("5B1E2C3D-4F50-4A6B-9C7D-8E9FA0B1C2D3");

QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(testsupport::readAll(path)).object();
}

// Kesu started by hand on a home folder of its own.
struct Kesu
{
    QTemporaryDir home;
    QString journal = home.path() + QStringLiteral("/data/Solvane/entries.json");
    QString settings = home.path() + QStringLiteral("/config/Kesu/settings.json");
    QProcess process;

    void start()
    {
        process.setProcessEnvironment(testsupport::scratchHomeEnvironment(home.path()));
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(KESU_BINARY), {});
        QVERIFY(process.waitForStarted());
    }

    // The capture panel's window is made once the main window has painted
    // while active, after Kesu's request to activate it went out.
    static bool panelMade()
    {
        return !runXdotool({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("Kesu quick capture")})
                    .isEmpty();
    }

    QString draftOnDisk() const { return readJson(settings).value(QStringLiteral("captureDraft")).toString(); }

    ~Kesu()
    {
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
        }
    }
};

} // namespace

// The whole road of one thought through the real program on a real X
// server: another application in front, the shortcut, typing, Enter, the
// journal file, and the focus back where it was.
class TestCaptureEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shortcutTypeEnterSavesIntoTheJournal();
    void storedLongDraftOpensWithThePanel();
    void longPasteLandsWithTheNextKey();
    void crashAsTheJournalLandsLeavesNoDraft();
};

void TestCaptureEndToEnd::shortcutTypeEnterSavesIntoTheJournal()
{
    Kesu kesu;
    const QString &journal = kesu.journal;
    const QString &settings = kesu.settings;
    const QJsonObject garden{
        {"id", gardenID}, {"name", "Garden"}, {"color", 0}, {"symbol", "leaf"}, {"aliases", QJsonArray{"gd"}}};
    const QJsonObject file{{"version", 2}, {"entries", QJsonArray()}, {"projects", QJsonArray{garden}}};
    QVERIFY(testsupport::writeAll(journal, QJsonDocument(file).toJson()));

    QProcess peer;
    peer.start(QStringLiteral(KESU_X11_PEER), {});
    QVERIFY(peer.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(activeWindowPid(), peer.processId(), 10000);
    const QString peerWindow = runXdotool({QStringLiteral("getactivewindow")});

    kesu.start();
    // Its main window comes up in front; the user goes back to the other application.
    QTRY_COMPARE_WITH_TIMEOUT(activeWindowPid(), kesu.process.processId(), 10000);
    // The window manager may focus the new window before Kesu's own request to
    // activate it arrives; that request would take the focus back from the other
    // application.
    QTRY_VERIFY_WITH_TIMEOUT(Kesu::panelMade(), 10000);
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

    kesu.process.terminate();
    QVERIFY(kesu.process.waitForFinished(5000));
    peer.kill();
    peer.waitForFinished();
}

// A draft as long as the settings keep (one pasted long ago and kept with
// Escape) opens with the panel, which takes the next key at once, however
// the draft is shown.
void TestCaptureEndToEnd::storedLongDraftOpensWithThePanel()
{
    Kesu kesu;
    const QString draft(4'000'000, u'x');
    QVERIFY(testsupport::writeAll(kesu.settings, QJsonDocument(QJsonObject{{"captureDraft", draft}}).toJson()));
    kesu.start();
    QTRY_VERIFY_WITH_TIMEOUT(Kesu::panelMade(), 10000);

    runXdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
    QTRY_VERIFY_WITH_TIMEOUT(activeWindowName().startsWith(QStringLiteral("Kesu quick capture")), 20000);
    runXdotool({QStringLiteral("key"), QStringLiteral("z"), QStringLiteral("Escape")});
    // Escape keeps the draft and writes it: whole, with the key at its end.
    QTRY_VERIFY_WITH_TIMEOUT(kesu.draftOnDisk() == draft + u'z', 20000);
}

// A million characters without a break pasted into the panel, and a key
// after them: both land, nothing of the paste is lost.
void TestCaptureEndToEnd::longPasteLandsWithTheNextKey()
{
    Kesu kesu;
    kesu.start();
    QTRY_VERIFY_WITH_TIMEOUT(Kesu::panelMade(), 10000);
    runXdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
    QTRY_VERIFY_WITH_TIMEOUT(activeWindowName().startsWith(QStringLiteral("Kesu quick capture")), 10000);
    runXdotool({QStringLiteral("type"), QStringLiteral("ab")});

    // Another program holds the clipboard, as the one copied from would.
    const QByteArray pasted(1'000'000, 'y');
    QProcess clipboard;
    clipboard.setReadChannel(QProcess::StandardError);
    clipboard.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                              QStringLiteral("clipboard")});
    QVERIFY(clipboard.waitForStarted());
    const auto release = qScopeGuard([&clipboard] {
        clipboard.kill();
        clipboard.waitForFinished();
    });
    clipboard.write(pasted);
    clipboard.closeWriteChannel();
    // It says so once it owns the selection.
    QVERIFY(clipboard.waitForReadyRead(10000));

    runXdotool({QStringLiteral("key"), QStringLiteral("ctrl+v"), QStringLiteral("z"), QStringLiteral("Escape")});
    QTRY_VERIFY_WITH_TIMEOUT(kesu.draftOnDisk() == QStringLiteral("ab") + QString::fromLatin1(pasted) + u'z', 20000);
}

// Killed the moment the journal with the thought is renamed into place,
// before anything else is written: the next start has the thought once, in
// the journal, and not again as the draft. A journal of some size keeps the
// program busy after the rename (its pages follow the change), as a user's
// would.
void TestCaptureEndToEnd::crashAsTheJournalLandsLeavesNoDraft()
{
    Kesu kesu;
    QJsonArray earlier;
    for (int i = 0; i < 30'000; ++i) {
        earlier.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                                   {"text", QStringLiteral("Thought %1").arg(i)},
                                   {"kind", "Idea"},
                                   {"date", 700000000 + i},
                                   {"completed", false},
                                   {"archived", false}});
    }
    const QJsonObject file{{"version", 2}, {"entries", earlier}, {"projects", QJsonArray()}};
    QVERIFY(testsupport::writeAll(kesu.journal, QJsonDocument(file).toJson(QJsonDocument::Compact)));
    kesu.start();
    QTRY_VERIFY_WITH_TIMEOUT(Kesu::panelMade(), 10000);
    runXdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
    QTRY_VERIFY_WITH_TIMEOUT(activeWindowName().startsWith(QStringLiteral("Kesu quick capture")), 10000);
    runXdotool({QStringLiteral("type"), QStringLiteral("kept once")});
    QTRY_COMPARE_WITH_TIMEOUT(kesu.draftOnDisk(), QStringLiteral("kept once"), 10000);

    const int watch = inotify_init1(IN_CLOEXEC);
    QVERIFY(watch >= 0);
    const auto unwatch = qScopeGuard([watch] { ::close(watch); });
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(QFileInfo(kesu.journal).absolutePath()).constData(),
                              IN_MOVED_TO) >= 0);
    // The key goes without waiting for xdotool to finish, so the kill is not late.
    QProcess enter;
    enter.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    bool landed = false;
    pollfd ready{watch, POLLIN, 0};
    while (!landed && ::poll(&ready, 1, 10000) > 0) {
        char events[4096];
        const ssize_t got = ::read(watch, events, sizeof events);
        landed = got > 0 && QByteArray(events, int(got)).contains("entries.json");
    }
    QVERIFY(landed);
    ::kill(pid_t(kesu.process.processId()), SIGKILL);
    QVERIFY(kesu.process.waitForFinished(5000));
    QVERIFY(enter.waitForFinished(10000));

    kesu.start();
    QTRY_VERIFY_WITH_TIMEOUT(Kesu::panelMade(), 10000);
    const QJsonArray entries = readJson(kesu.journal).value(QStringLiteral("entries")).toArray();
    QCOMPARE(entries.size(), earlier.size() + 1);
    QCOMPARE(entries.last().toObject().value(QStringLiteral("text")).toString(), QStringLiteral("kept once"));
    QTRY_COMPARE_WITH_TIMEOUT(kesu.draftOnDisk(), QString(), 5000);
}

QTEST_GUILESS_MAIN(TestCaptureEndToEnd)
#include "test_capture_e2e_x11.moc"
