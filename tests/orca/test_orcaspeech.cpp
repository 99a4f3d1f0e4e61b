#include "testsupport/fetchdelivery.h"
#include "testsupport/tempfolder.h"
#include "testsupport/x11tools.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <algorithm>

// What a blind user hears: the real program under the real Orca, driven by
// keys (and fed by a Fetch sender). Runs through tests/orca/run-with-orca.sh, which starts Orca and
// names its debug file in KESU_ORCA_LOG.

namespace {

// One step of a row: the keys pressed (xdotool's names, separated by spaces),
// or else an excerpt a paired sender delivers through Fetch; what Orca must
// then say (each a part of one of its utterances), and what it must not say
// before it has dealt with the step.
struct Step
{
    QString keys;
    QStringList spoken;
    QStringList unspoken = {};
    QString delivered = {};
};
using Steps = QList<Step>;

Step delivery(const QString &excerpt, const QStringList &spoken, const QStringList &unspoken = {})
{
    return Step{{}, spoken, unspoken, excerpt};
}

bool delivers(const Steps &steps)
{
    return std::any_of(steps.cbegin(), steps.cend(), [](const Step &step) { return !step.delivered.isEmpty(); });
}

const QString gardenID = QStringLiteral("5B1E2C3D-4F50-4A6B-9C7D-8E9FA0B1C2D3");
// The code a sender paired before holds, left in the settings by an older
// version: Kesu takes it over into the keyring as it starts.
const QString pairedCode = QStringLiteral("paired-before-0123456789");

// Seconds since 2001-01-01 UTC, as the journal keeps moments.
qint64 journalTime(const QDateTime &moment)
{
    return moment.toSecsSinceEpoch() - 978307200;
}

// A small journal: one project with a shortcut and a board, a few entries of
// today, and the settings of a user who has seen the welcome; with Fetch on
// for Claude, paired, where a row delivers.
void writeFixture(const QString &home, bool fetch)
{
    const qint64 now = journalTime(QDateTime::currentDateTimeUtc());
    const auto entry = [now](const char *id, const char *text, const char *kind, bool project) {
        QJsonObject e{{"id", QString::fromLatin1(id)}, {"text", QString::fromUtf8(text)},
                      {"kind", QString::fromLatin1(kind)}, {"date", now}, {"completed", false}, {"archived", false}};
        if (project)
            e.insert(QStringLiteral("projectID"), gardenID);
        return e;
    };
    const QJsonArray entries{
        entry("0A000000-0000-4000-8000-000000000001", "Water the beds", "Plan", true),
        entry("0A000000-0000-4000-8000-000000000002", "Roses need more sun", "Thought", true),
        entry("0A000000-0000-4000-8000-000000000003", "Try a drip line", "Idea", false),
    };
    const QJsonObject garden{
        {"id", gardenID}, {"name", "Garden"}, {"color", 2}, {"symbol", "leaf"}, {"aliases", QJsonArray{"gd"}}};
    const auto column = [](const char *id, const char *title, bool done) {
        return QJsonObject{{"id", QString::fromLatin1(id)}, {"title", QString::fromLatin1(title)}, {"marksDone", done}};
    };
    const QJsonObject card{{"id", "0C000000-0000-4000-8000-000000000001"},
                           {"title", "Order seeds"},
                           {"details", ""},
                           {"columnID", "0B000000-0000-4000-8000-000000000001"},
                           {"order", 0},
                           {"createdAt", now},
                           {"updatedAt", now},
                           {"archived", false}};
    const QJsonObject board{{"id", "0D000000-0000-4000-8000-000000000001"},
                            {"projectID", gardenID},
                            {"columns", QJsonArray{column("0B000000-0000-4000-8000-000000000001", "To do", false),
                                                   column("0B000000-0000-4000-8000-000000000002", "Doing", false),
                                                   column("0B000000-0000-4000-8000-000000000003", "Done", true)}},
                            {"cards", QJsonArray{card}}};
    const QJsonObject journal{
        {"version", 2}, {"entries", entries}, {"projects", QJsonArray{garden}}, {"boards", QJsonArray{board}}};
    QVERIFY(testsupport::writeAll(home + QStringLiteral("/data/Solvane/entries.json"), QJsonDocument(journal).toJson()));
    QJsonObject settings{{"hasSeenWelcome", true}, {"showFox", false}};
    if (fetch) {
        settings.insert(QStringLiteral("fetchEnabled"), true);
        settings.insert(QStringLiteral("fetchSources"), QJsonArray{"claude"});
        settings.insert(QStringLiteral("fetchPairingToken"), pairedCode);
    }
    QVERIFY(testsupport::writeAll(home + QStringLiteral("/config/Kesu/settings.json"),
                                  QJsonDocument(settings).toJson()));
}

// Orca's debug file, read for what it spoke.
class OrcaLog
{
public:
    OrcaLog()
        : m_path(qEnvironmentVariable("KESU_ORCA_LOG"))
    {
    }

    bool exists() const { return !m_path.isEmpty() && QFile::exists(m_path); }

    // Where the file ends now: what Orca says later lies beyond.
    qint64 end() const { return QFileInfo(m_path).size(); }

    // Each utterance Orca spoke after the offset, in order.
    QStringList spokenSince(qint64 offset) const
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
            return {};
        // An utterance is quoted and may be followed by the voice it took.
        static const QRegularExpression line(QStringLiteral("SPEECH OUTPUT: '(.*)' ?(\\{.*\\})?\\s*$"));
        QStringList spoken;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray &bytes : lines) {
            const QRegularExpressionMatch m = line.match(QString::fromUtf8(bytes));
            if (m.hasMatch())
                spoken.append(m.captured(1).trimmed());
        }
        return spoken;
    }

private:
    QString m_path;
};

// Where each fragment was first spoken among the utterances, from `from` on;
// -1 for one not spoken.
qsizetype firstSpoken(const QStringList &spoken, const QString &fragment, qsizetype from = 0)
{
    for (qsizetype i = from; i < spoken.size(); ++i)
        if (spoken.at(i).contains(fragment))
            return i;
    return -1;
}

QString quoted(const QStringList &spoken)
{
    return spoken.isEmpty() ? QStringLiteral("(nothing)")
                            : QLatin1Char('"') + spoken.join(QStringLiteral("\" | \"")) + QLatin1Char('"');
}

// Orca's answer to its own command Insert+F11 (how to read a table: "Not in
// a table." anywhere else): a mark in its speech that Orca has met all that
// came before. The command is Orca's, so the program never sees the key; and
// should Orca answer too late, and Qt hand the key on, F11 does nothing there.
bool isMark(const QString &utterance)
{
    return utterance == QLatin1String("Not in a table.") || utterance == QLatin1String("Speak row") ||
           utterance == QLatin1String("Speak cell");
}

} // namespace

Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Steps)

class TestOrcaSpeech : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void speaks_data();
    void speaks();
    void cleanup();

private:
    // Presses Orca's own command that marks its speech and answers the
    // utterances Orca spoke from offset up to the mark, once it has said it.
    QStringList settle(qint64 offset);
    void startKesu(const QString &home, bool fetch);

    OrcaLog m_log;
    QProcess m_kesu;
    // Orca's utterances over the whole row, shown when one fails.
    QStringList m_heard;
};

void TestOrcaSpeech::initTestCase()
{
    if (!m_log.exists())
        QSKIP("Runs beside Orca: tests/orca/run-with-orca.sh starts it and sets KESU_ORCA_LOG");
}

void TestOrcaSpeech::speaks_data()
{
    QTest::addColumn<Steps>("steps");

    // The window opens with the focus on the sidebar's "Your day".
    QTest::newRow("sidebar rows are read as the focus moves")
        << Steps{{"Down", {"Your week"}}, {"Down", {"Fetch"}}, {"Up", {"Your week"}}};
    // "selected" is also a part of "not selected".
    QTest::newRow("a section row says whether it is the one chosen as the focus arrives")
        << Steps{{"Down", {"Your week", "not selected"}}, {"Up", {"Your day", "selected"}, {"not selected"}}};
    QTest::newRow("Return opens a section as Space does, and both say it is selected")
        << Steps{{"Down", {"Your week"}},
                 {"Return", {"selected"}, {"not selected"}},
                 {"Down", {"Fetch", "not selected"}},
                 {"space", {"selected"}, {"not selected"}},
                 {"Up", {"Your week", "not selected"}}};
    QTest::newRow("the Projects list is heard as the sections are")
        << Steps{{"Tab", {"All projects", "selected"}, {"not selected"}},
                 {"Down", {"Unsorted", "not selected"}},
                 {"Return", {"selected"}, {"not selected"}},
                 {"shift+Tab", {"Your day", "selected"}, {"not selected"}}};

    // Settings, through the journal menu at the sidebar's foot; its Key field shows F.
    const Steps toKeyField{{"Tab", {"All projects"}},       {"Tab", {"Meet Kesu"}},
                           {"Tab", {"Journal & settings"}}, {"space", {"Export backup"}},
                           {"Up", {"Settings…"}},           {"Return", {"Your name"}},
                           {"Tab", {"Shortcut combo box"}}, {"Tab", {"Key combo box", "F."}}};
    QTest::newRow("a closed list field says each new value")
        << toKeyField + Steps{{"Down", {"Q."}}, {"Down", {"W."}}, {"Up", {"Q."}}};
    QTest::newRow("an opened list field starts on its value, and says the value it closes on")
        << toKeyField + Steps{{"space", {"Key", "List with", "F."}}, {"Down", {"Q."}}, {"Return", {"Key combo box", "Q."}}};

    // A menu is heard as a menu as the keys enter it, and its window is not
    // announced over its first item as if it had closed.
    QTest::newRow("a menu opened from the keyboard is heard as a menu over its window")
        << Steps{{"Tab Tab Tab space", {"menu", "Export backup"}, {"frame"}},
                 {"Escape", {"Journal & settings"}, {"frame"}}};

    // The day's cards in Tab order: the idea "Try a drip line" is the last.
    const Steps toIdeaMenu{{"F6", {"Your day"}},
                           {"Tab Tab Tab Tab Tab Tab Tab Tab", {"More actions for “Try a drip line”"}},
                           {"space", {"Edit"}}};
    QTest::newRow("an item that opens a submenu is heard as a menu")
        << toIdeaMenu + Steps{{"Down", {"Create task in project menu"}}, {"Down Down Down", {"Move to project menu"}}};
    QTest::newRow("a task made from an entry is said made, and its card has the focus")
        << toIdeaMenu + Steps{{"Down Right", {"Garden"}}, {"Return", {"Try a drip line", "Task created"}, {"Tasks"}}};
    QTest::newRow("a journey's steps are a list")
        << toIdeaMenu + Steps{{"Down Down Down Return", {"An idea, taking shape", "Steps of the journey", "List with 1 item",
                                                          "Idea, Try a drip line"}},
                              {"Tab", {"Done"}},
                              {"shift+Tab", {"Idea, Try a drip line"}}};

    // From "Your day" back past the sidebar's start to the page's action row.
    QTest::newRow("a new entry's card has the focus once it is saved")
        << Steps{{"shift+Tab shift+Tab", {"Catch a thought"}},
                 {"space", {"dialog"}},
                 {"M u l c h", {}},
                 {"ctrl+Return", {"Entry saved", "More actions for “Mulch”"}, {"Catch a thought"}}};

    // The board is the sidebar's fourth section; F6 takes the keys to its
    // page, whose project field then picks the garden's board.
    const Steps toBoard{{"Down", {"Your week"}}, {"Down", {"Fetch"}}, {"Down", {"Tasks"}}, {"space", {}},
                        {"F6", {"Tasks"}},       {"Tab", {"Project"}},   {"Down", {"Garden"}}};
    QTest::newRow("a board's cards are a list named by their list")
        << toBoard + Steps{{"Tab Tab Tab", {"List actions for “To do”"}},
                           {"Tab", {"To do", "List with 1 item", "Order seeds"}}};
    QTest::newRow("a new list takes the focus and is said added")
        << toBoard + Steps{{"Tab Tab", {"Add list"}},
                           {"space", {"dialog"}},
                           {"L a t e r", {}},
                           {"Return", {"List added", "List actions for “Later”"}}};
    QTest::newRow("a card archived is said archived")
        << toBoard + Steps{{"Tab Tab Tab Tab", {"Order seeds"}},
                           {"Menu", {"Edit task"}},
                           {"Down Down Return", {"Task archived"}}};
    QTest::newRow("a card moved says its new place")
        << toBoard + Steps{{"Tab Tab Tab Tab", {"Order seeds"}},
                           {"Menu", {"Edit task"}},
                           {"Down", {"Move to menu"}},
                           {"Right Down Down", {"Done"}},
                           {"Return", {"Done, 1 of 1"}}};
    QTest::newRow("a list moved says its new place")
        << toBoard + Steps{{"Tab Tab Tab Tab Tab Tab", {"List actions for “Doing”"}},
                           {"space", {"Rename"}},
                           {"Down Return", {"Doing, 1 of 3"}}};

    // "History" and "Your day" share a page, named by the section shown: from
    // another page to History, then to Your day.
    QTest::newRow("the page area is named Your day after History")
        << Steps{{"Down", {"Your week"}},
                 {"space", {}},
                 {"End", {"Archive"}},
                 {"Up", {"History"}},
                 {"space", {}},
                 {"Home", {"Your day"}},
                 {"space", {}},
                 {"F6", {"Your day"}, {"History"}}};

    // The project sheet, from "New project" at the end of the sidebar's projects.
    QTest::newRow("the project sheet reads its hint once, its shortcuts field and its colour group")
        << Steps{{"Tab End", {"New project"}},
                 {"space",
                  {"Make space for a project", "Separate shortcuts with commas", "Project name"},
                  {"edustaja. The project name"}},
                 {"Tab", {"Shortcuts"}},
                 {"Tab", {"Colour", "Green colour"}}};

    // The guide's example line, then its flags' table, which is read, not a row of stops.
    QTest::newRow("the guide's flag samples are no stops")
        << Steps{{"Tab", {"All projects"}},
                 {"Tab", {"Meet Kesu"}},
                 {"space", {}},
                 {"F6", {"Meet Kesu"}},
                 {"Tab Tab Tab Tab Tab Tab", {"add a new tree"}},
                 {"Tab", {"collapsed"}, {"-t"}}};

    // Each delivery is said as it comes, with all that waits to be reviewed then.
    QTest::newRow("a second delivery says how many wait in all")
        << Steps{delivery(QStringLiteral("Mulch the beds before the frost"), {"Fetched from Claude: 1 to review"}),
                 delivery(QStringLiteral("Plant garlic in October"), {"Fetched from Claude: 2 to review"},
                          {"1 to review"})};

    // The guide ("Meet Kesu" at the sidebar's foot): its "How Fetch works" starts closed.
    QTest::newRow("a disclosure is read expanded as it opens and collapsed as it closes")
        << Steps{{"Tab", {"All projects"}},
                 {"Tab", {"Meet Kesu"}},
                 {"space", {}},
                 {"Tab", {"Journal & settings"}},
                 {"Tab", {"English"}},
                 {"Tab", {"Try quick capture"}},
                 {"Tab", {"Create a project"}},
                 {"Tab", {"Save to a project by typing", "expanded"}},
                 // Closed, the first section's controls are out of the way.
                 {"space", {"collapsed"}, {"expanded"}},
                 {"Tab", {"How Fetch works", "collapsed"}},
                 {"space", {"expanded"}, {"collapsed"}},
                 {"space", {"collapsed"}, {"expanded"}},
                 {"space", {"expanded"}, {"collapsed"}}};
}

QStringList TestOrcaSpeech::settle(qint64 offset)
{
    testsupport::xdotool({QStringLiteral("key"), QStringLiteral("Insert+F11")});
    QStringList spoken;
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        spoken = m_log.spokenSince(offset);
        const auto mark = std::find_if(spoken.cbegin(), spoken.cend(), isMark);
        if (mark != spoken.cend())
            return spoken.mid(0, mark - spoken.cbegin());
        QTest::qWait(50);
    }
    qWarning("Orca did not answer Insert+F11 within 20 s");
    return spoken;
}

void TestOrcaSpeech::startKesu(const QString &home, bool fetch)
{
    writeFixture(home, fetch);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_kesu.setProcessEnvironment(env);
    m_kesu.setProcessChannelMode(QProcess::ForwardedChannels);
    const qint64 before = m_log.end();
    // KESU_ORCA_PROGRAM runs the rows against another build, an older one.
    m_kesu.start(qEnvironmentVariable("KESU_ORCA_PROGRAM", QStringLiteral(KESU_BINARY)), {});
    QVERIFY(m_kesu.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::activeWindowPid(), m_kesu.processId(), 20000);
    // Orca has met the window once it names it.
    QTRY_VERIFY_WITH_TIMEOUT(firstSpoken(m_log.spokenSince(before), QStringLiteral("Kesu")) >= 0, 20000);
    // The quick capture panel is made, hidden, once the window has shown;
    // its parts tell the screen reader of themselves as they are made, and
    // told after the first step, they would take Orca's attention from it.
    QTRY_VERIFY_WITH_TIMEOUT(!testsupport::runXdotool({QStringLiteral("search"), QStringLiteral("--name"),
                                                       QStringLiteral("Kesu quick capture")})
                                  .isEmpty(),
                             20000);
    m_heard = settle(before);
}

void TestOrcaSpeech::speaks()
{
    QFETCH(Steps, steps);
    QTemporaryDir home;
    startKesu(home.path(), delivers(steps));
    if (QTest::currentTestFailed())
        return;

    for (const Step &step : std::as_const(steps)) {
        const qint64 offset = m_log.end();
        if (step.delivered.isEmpty()) {
            QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("120")};
            args += step.keys.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            testsupport::xdotool(args);
        } else {
            QCOMPARE(testsupport::deliverOnceListening(pairedCode, step.delivered), testsupport::fetchedOne);
        }
        const QString what = step.delivered.isEmpty() ? step.keys : QStringLiteral("delivering “%1”").arg(step.delivered);

        QDeadlineTimer deadline(20000);
        QStringList missing = step.spoken;
        while (!missing.isEmpty() && !deadline.hasExpired()) {
            const QStringList spoken = m_log.spokenSince(offset);
            missing.removeIf([&spoken](const QString &f) { return firstSpoken(spoken, f) >= 0; });
            if (!missing.isEmpty())
                QTest::qWait(50);
        }
        const QStringList spoken = settle(offset);
        m_heard += QStringLiteral("[%1]").arg(what);
        m_heard += spoken;
        for (const QString &fragment : step.spoken) {
            QVERIFY2(firstSpoken(spoken, fragment) >= 0,
                     qPrintable(QStringLiteral("After %1 Orca did not say \"%2\"; it said %3")
                                    .arg(what, fragment, quoted(spoken))));
        }
        for (const QString &fragment : step.unspoken) {
            QVERIFY2(firstSpoken(spoken, fragment) < 0,
                     qPrintable(QStringLiteral("After %1 Orca said \"%2\": %3").arg(what, fragment, quoted(spoken))));
        }
    }
}

void TestOrcaSpeech::cleanup()
{
    if (QTest::currentTestFailed())
        qInfo().noquote() << "Orca over the whole row:" << quoted(m_heard);
    m_heard.clear();
    if (m_kesu.state() != QProcess::NotRunning) {
        m_kesu.terminate();
        if (!m_kesu.waitForFinished(10000)) {
            m_kesu.kill();
            m_kesu.waitForFinished();
        }
    }
}

QTEST_GUILESS_MAIN(TestOrcaSpeech)
#include "test_orcaspeech.moc"
