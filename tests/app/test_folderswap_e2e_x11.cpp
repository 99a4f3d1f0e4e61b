// The real program with its data folder exchanged, in one step, with a copy
// of itself while captures are saved: the copy, a folder Kesu never held,
// keeps every byte, no temporary file is left in either folder, and every
// capture reaches Kesu's own journal once the folder is back.
//
// KESU_SWAP_ENTRIES (journal size, default 20,000) and KESU_SWAP_TRIES
// (default 6) make the run larger; KESU_SWAP_BINARY runs another build of
// the program. The figures are printed either way.
#include "testsupport/folderswap.h"
#include "testsupport/tempfolder.h"
#include "testsupport/x11tools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <random>
#include <thread>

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

int setting(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

QByteArray journalOf(int count)
{
    QByteArray bytes = R"({"version":2,"entries":[)";
    bytes.reserve(count * 180 + 64);
    for (int i = 0; i < count; ++i) {
        bytes += (i ? "," : "") + QByteArray(R"({"id":"5B1E2C3D-4F50-4A6B-9C7D-)") +
                 QByteArray::number(100000000000LL + i) + R"(","text":"Thought )" + QByteArray::number(i) +
                 R"( with a few more words to give it the length of a real note","kind":"Idea","date":)" +
                 QByteArray::number(700000000 + i) + R"(,"completed":false,"archived":false})";
    }
    bytes += R"(],"projects":[],"boards":[]})";
    return bytes;
}

} // namespace

class TestFolderSwapEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void swappedFolderNeverReceivesTheJournal();
};

void TestFolderSwapEndToEnd::swappedFolderNeverReceivesTheJournal()
{
    const int count = setting("KESU_SWAP_ENTRIES", 20000);
    const int tries = setting("KESU_SWAP_TRIES", 6);
    QTemporaryDir home;
    const QString dataHome = home.path() + QStringLiteral("/data");
    const QString folder = dataHome + QStringLiteral("/Solvane");
    const QString backup = dataHome + QStringLiteral("/Backup");
    const QString settings = home.path() + QStringLiteral("/config/Kesu/settings.json");
    const QByteArray journal = journalOf(count);
    QVERIFY(testsupport::writeAll(folder + QStringLiteral("/entries.json"), journal));
    // The copy: the same journal with one byte changed.
    QByteArray copy = journal;
    copy[copy.indexOf("Thought 0") + 8] = 'X';
    const auto restoreBackup = [&] {
        QDir(backup).removeRecursively();
        return testsupport::writeAll(backup + QStringLiteral("/entries.json"), copy) &&
               QDir().mkpath(backup + QStringLiteral("/Images"));
    };
    QVERIFY(restoreBackup());
    const auto backupBefore = testsupport::folderContents(backup);

    QProcess kesu;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    // With a display and a locked keyring, a credential lookup would wait on a prompt.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + home.path() + QStringLiteral("/no-bus"));
    kesu.setProcessEnvironment(env);
    kesu.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    kesu.start(qEnvironmentVariable("KESU_SWAP_BINARY", QStringLiteral(KESU_BINARY)), {});
    QVERIFY(kesu.waitForStarted());
    const auto stop = qScopeGuard([&] {
        kesu.kill();
        kesu.waitForFinished(5000);
    });
    QTRY_COMPARE_WITH_TIMEOUT(activeWindowPid(), kesu.processId(), 20000);

    // Opens the panel and types the text; `afterEnter` runs right after the
    // Return that saves it. Answers once the panel is gone, that is once the
    // save has been written or withheld. A save that fails keeps the panel
    // open: it is counted, and the panel emptied and closed.
    int captures = 0;
    int failedSaves = 0;
    QString lastText;
    const auto capture = [&](const std::function<void()> &afterEnter) {
        const QString text = QStringLiteral("capture %1").arg(captures + 1);
        runXdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
        if (!QTest::qWaitFor([] { return activeWindowName().startsWith(QStringLiteral("Kesu quick capture")); }, 10000))
            return false;
        // The editor takes the focus a turn after the panel shows: a key
        // sent earlier is lost, so the first one goes again until the draft has it.
        const auto draftNow = [&] { return readJson(settings).value(QStringLiteral("captureDraft")).toString(); };
        for (int attempt = 0; attempt < 20 && draftNow().isEmpty(); ++attempt) {
            runXdotool({QStringLiteral("type"), text.left(1)});
            (void)QTest::qWaitFor([&] { return !draftNow().isEmpty(); }, 500);
        }
        // On a busy machine the first letter may land twice: the draft is
        // what the journal gets.
        runXdotool({QStringLiteral("type"), text.mid(1)});
        if (!QTest::qWaitFor([&] { return draftNow().endsWith(text.mid(1)); }, 10000))
            return false;
        lastText = draftNow();
        runXdotool({QStringLiteral("key"), QStringLiteral("Return")});
        if (afterEnter)
            afterEnter();
        if (QTest::qWaitFor([] { return !panelShown(); }, 10000)) {
            ++captures;
            return true;
        }
        ++failedSaves;
        runXdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
        if (!QTest::qWaitFor([&] { return draftNow().isEmpty(); }, 10000))
            return false;
        runXdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        return QTest::qWaitFor([] { return !panelShown(); }, 10000);
    };
    const auto exchange = [&] { return testsupport::exchangeFolders(folder, backup); };

    int replaced = 0;
    int leftTemporaries = 0;
    int temporaryFiles = 0;
    const auto judge = [&] {
        const QStringList temporaries = testsupport::temporariesIn(dataHome);
        leftTemporaries += !temporaries.isEmpty();
        temporaryFiles += int(temporaries.size());
        const bool intact = testsupport::folderContents(backup) == backupBefore;
        replaced += !intact;
        for (const QString &temporary : temporaries)
            QFile::remove(temporary);
        if (!intact)
            restoreBackup();
    };

    for (int i = 0; i < tries; ++i) {
        // A withheld save first: the next one then encodes the whole journal
        // between its folder check and its write.
        QVERIFY(exchange());
        QVERIFY(capture({}));
        QVERIFY(exchange());
        // The folders exchanged just after Enter (the stimulus itself is
        // timed: 10 ms lands inside the save), and back once it is done.
        bool exchanged = false;
        QVERIFY(capture([&] {
            QThread::msleep(10);
            exchanged = exchange();
        }));
        QVERIFY(exchanged);
        QVERIFY(exchange());
        judge();
    }
    qInfo("%d entries, the folders exchanged 10 ms after Enter: the copy was replaced in %d of %d tries, "
          "temporary files were left in %d (%d files), %d saves failed",
          count, replaced, tries, leftTemporaries, temporaryFiles, failedSaves);

    // The folders exchanged every 10–30 ms while captures are saved.
    const int churned = std::max(3, tries / 2);
    std::atomic<bool> churning = true;
    std::atomic<int> exchanges = 0;
    std::thread churn([&] {
        std::mt19937 random(44);
        while (churning) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10 + random() % 21));
            exchanges += exchange();
        }
        if (exchanges % 2)
            exchanges += exchange();
    });
    bool churnedAll = true;
    for (int i = 0; i < churned && churnedAll; ++i)
        churnedAll = capture({});
    churning = false;
    churn.join();
    QVERIFY(churnedAll);
    QVERIFY(exchanges > 0);
    judge();

    // With the folder back, one more capture writes every held change.
    QVERIFY(capture({}));
    judge();
    qInfo("In all, with a churn of %d exchanges during %d captures: the copy was replaced %d times, temporary "
          "files were left %d times (%d files), %d saves failed",
          int(exchanges), churned, replaced, leftTemporaries, temporaryFiles, failedSaves);
    QCOMPARE(replaced, 0);
    QCOMPARE(leftTemporaries, 0);
    // Kesu's own folder was always there to take the save, or the save was withheld.
    QCOMPARE(failedSaves, 0);
    const QJsonArray entries = readJson(folder + QStringLiteral("/entries.json")).value("entries").toArray();
    QCOMPARE(entries.size(), count + captures);
    QCOMPARE(entries.last().toObject().value("text").toString(), lastText);
}

QTEST_MAIN(TestFolderSwapEndToEnd)
#include "test_folderswap_e2e_x11.moc"
