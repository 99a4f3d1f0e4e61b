// The Ideas page's folders and the Projects page's story and counts, as data.
#include "journal/uuidtext.h"
#include "testsupport/entrytexts.h"
#include "window/model/entryfilters.h"
#include "window/model/ideafolders.h"
#include "window/model/projectstory.h"

#include <QTest>

using namespace kesu;
using testsupport::texts;

namespace {

// These fixed ids let the data rows build expected folder lines with uuidText. The id named gone
// belongs to no project in the project lists below.
const QUuid garden = QUuid::fromString(QStringLiteral("{0F3C2A51-9B7E-4D2A-8C11-5E6F7A8B9C0D}"));
const QUuid kitchen = QUuid::fromString(QStringLiteral("{A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF}"));
const QUuid gone = QUuid::fromString(QStringLiteral("{11111111-2222-4333-8444-555555555555}"));

// Each call gets a fresh random id. The date defaults to zero and archived to false, so most calls
// give only text, kind and project.
Entry entry(const QString &text, Kind kind, std::optional<QUuid> project = std::nullopt, DateStamp date = 0,
            bool archived = false)
{
    Entry e;
    e.id = QUuid::createUuid();
    e.text = text;
    e.kind = kind;
    e.projectID = project;
    e.date = date;
    e.archived = archived;
    return e;
}

// Only id, name and colour are set, and a colour may be any qint64, negative values included.
Project project(const QUuid &id, const QString &name, qint64 color)
{
    Project p;
    p.id = id;
    p.name = name;
    p.color = color;
    return p;
}

// Garden has two ideas (and an archived one), Kitchen only a note; one idea
// has no project and one a project that is gone.
QList<Entry> journal()
{
    // The list is in journal order. "sow beans" and "water tank" share a date and are expected in
    // this order within Garden. "stale bed" is archived and "sow rows" is an experiment, so
    // neither is expected in any folder.
    return {
        entry(QStringLiteral("sow beans"), Kind::idea, garden, 300),
        entry(QStringLiteral("soup pot"), Kind::note, kitchen, 200),
        entry(QStringLiteral("loose end"), Kind::idea, std::nullopt, 100),
        entry(QStringLiteral("orphan plan"), Kind::idea, gone, 400),
        entry(QStringLiteral("stale bed"), Kind::idea, garden, 500, true),
        entry(QStringLiteral("water tank"), Kind::idea, garden, 300),
        entry(QStringLiteral("sow rows"), Kind::experiment, garden, 50),
    };
}

// A page is flattened into "title id [idea texts]" lines so a whole page compares as one list; an
// empty folder reads "[]".
QStringList describe(const IdeaFolders::Page &page)
{
    QStringList folders;
    for (const IdeaFolders::Folder &folder : page.folders) {
        QStringList ideas;
        for (const Entry &e : folder.ideas)
            ideas << e.text;
        folders << QStringLiteral("%1 %2 [%3]").arg(folder.title, folder.id, ideas.join(QLatin1Char(',')));
    }
    return folders;
}

} // namespace

class TestIdeaFolders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row says whether the journal and project list are empty. It also gives the project
    // filter text, the search query, whether the page should report noMatch, and the lines
    // describe() should give.
    void folders_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("noMatch");
        QTest::addColumn<QStringList>("folders");

        const QString g = QStringLiteral("Garden ") + uuidText(garden);
        const QString k = QStringLiteral("Kitchen ") + uuidText(kitchen);
        const QString u = QStringLiteral("Unsorted unsorted");
        // With "all", every known project gets a folder in project-list order, even Kitchen
        // without ideas. Ideas whose project is unknown join those with none under Unsorted.
        QTest::newRow("all: every folder, a gone project's idea unsorted")
            << false << "all"
            << "" << false << QStringList{g + " [sow beans,water tank]", k + " []", u + " [loose end,orphan plan]"};
        // An empty filter text selects entries without a project. The orphan idea still has a
        // project id, so it is left out here, although it sits in Unsorted under "all".
        QTest::newRow("no project: only Unsorted, without the orphan")
            << false << ""
            << "" << false << QStringList{u + " [loose end]"};
        QTest::newRow("a project: its folder only")
            << false << uuidText(garden) << "" << false << QStringList{g + " [sow beans,water tank]"};
        QTest::newRow("a project without ideas still shows")
            << false << uuidText(kitchen) << "" << false << QStringList{k + " []"};
        QTest::newRow("an unknown project: nothing") << false << uuidText(gone) << "" << false << QStringList{};
        // Ids are matched only as uuidText writes them, so a lower-case id matches no project and
        // gives no folders.
        QTest::newRow("a lower-case id is no project")
            << false << uuidText(garden).toLower() << "" << false << QStringList{};
        // Any non-empty query, even one space, counts as a search, and then folders without
        // matching ideas are hidden. noMatch stays false because ideas remain.
        QTest::newRow("one space is a search: empty folders hide")
            << false << "all"
            << " " << false << QStringList{g + " [sow beans,water tank]", u + " [loose end,orphan plan]"};
        QTest::newRow("a search in one project") << false << "all"
                                                 << "sow" << false << QStringList{g + " [sow beans]"};
        QTest::newRow("a search finding only the orphan") << false << "all"
                                                          << "ORPHAN" << false << QStringList{u + " [orphan plan]"};
        // "soup" matches only a note, and notes are not ideas, so no folder is left and noMatch is
        // true.
        QTest::newRow("a search matching no idea") << false << "all"
                                                   << "soup" << true << QStringList{};
        // Searching inside a project without ideas empties the page and sets noMatch. Without a
        // search, that project's empty folder would show.
        QTest::newRow("a search in an idealess project") << false << uuidText(kitchen) << " " << true << QStringList{};
        QTest::newRow("an archived idea is no match") << false << "all"
                                                      << "stale" << true << QStringList{};
        // With no projects and no entries, an empty Unsorted folder still shows. Once a query is
        // given it goes and noMatch is set.
        QTest::newRow("nothing at all: Unsorted, empty") << true << "all"
                                                         << "" << false << QStringList{u + " []"};
        QTest::newRow("nothing at all, searching") << true << "all"
                                                   << "x" << true << QStringList{};
    }

    void folders()
    {
        QFETCH(bool, empty);
        QFETCH(QString, filter);
        QFETCH(QString, query);
        QFETCH(bool, noMatch);
        QFETCH(QStringList, folders);
        // The empty flag clears both projects and entries, so Unsorted's fallback is seen on its
        // own.
        const QList<Project> projects = empty ? QList<Project>{}
                                              : QList<Project>{project(garden, QStringLiteral("Garden"), 1),
                                                               project(kitchen, QStringLiteral("Kitchen"), -3)};
        const QList<Entry> entries = empty ? QList<Entry>{} : journal();
        // Filtering and grouping are separate steps. EntryFilters::filtered narrows the entries,
        // and page groups them, taking the same filter and query to decide which empty folders
        // stay and whether noMatch applies.
        const IdeaFolders::Page page =
            IdeaFolders::page(EntryFilters::filtered(entries, ProjectFilter::fromText(filter), query), projects,
                              ProjectFilter::fromText(filter), query);
        QCOMPARE(describe(page), folders);
        QCOMPARE(page.noMatch, noMatch);
    }

    void folderColoursAndProjects()
    {
        const QList<Project> projects = {project(garden, QStringLiteral("Garden"), 1),
                                         project(kitchen, QStringLiteral("Kitchen"), -3)};
        // The whole journal goes in with a default ProjectFilter, and three folders are expected:
        // Garden, Kitchen and Unsorted.
        const IdeaFolders::Page page = IdeaFolders::page(journal(), projects, ProjectFilter(), QString());
        QCOMPARE(page.folders.size(), 3);
        // Folder colours are the projects' own values, the negative one included.
        QCOMPARE(page.folders.at(0).color, std::optional<qint64>(1));
        QCOMPARE(page.folders.at(1).color, std::optional<qint64>(-3));
        // Unsorted belongs to no project, so it has no colour.
        QVERIFY(!page.folders.at(2).color);
        // folderProject reads a folder id back into a project id; the "unsorted" id gives none.
        QCOMPARE(IdeaFolders::folderProject(page.folders.at(0).id), std::optional<QUuid>(garden));
        QCOMPARE(IdeaFolders::folderProject(QStringLiteral("unsorted")), std::nullopt);
    }

    // The picker's labels and raw values come in this order. The label Done stores the raw value
    // Created, and Continue stores "Continue from here".
    void kindOptions()
    {
        QStringList shown;
        for (const auto &option : ProjectStory::kindOptions())
            shown << option.label + QStringLiteral(" = ") + option.value;
        QCOMPARE(shown, (QStringList{"Everything = all", "Ideas = Idea", "Experiments = Experiment", "Done = Created",
                                     "Continue = Continue from here"}));
    }

    // Each row gives a picker value and the entry texts expected in the story; each text is the
    // name of its entry's kind.
    void story_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("listed");

        QTest::newRow("Everything") << "all" << QStringList{"note",    "task", "idea",   "experiment",
                                                            "insight", "done", "resume", "reflection"};
        QTest::newRow("Ideas") << "Idea" << QStringList{"idea"};
        QTest::newRow("Experiments") << "Experiment" << QStringList{"experiment"};
        // Only raw values select, and case counts, so "Done" and "idea" list nothing.
        QTest::newRow("Done is the raw value Created") << "Created" << QStringList{"done"};
        QTest::newRow("Continue") << "Continue from here" << QStringList{"resume"};
        QTest::newRow("a display name is no raw value") << "Done" << QStringList{};
        QTest::newRow("case counts") << "idea" << QStringList{};
        // "Thought" is not offered in the picker, yet it lists notes. No archived copy appears in
        // any row.
        QTest::newRow("notes only under Everything") << "Thought" << QStringList{"note"};
    }

    void story()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, listed);
        QList<Entry> entries;
        // There is one live and one archived entry of each kind, all in Garden, so each row shows
        // both the kind selected and that archived entries drop out.
        const std::pair<Kind, const char *> kinds[] = {{Kind::note, "note"},       {Kind::task, "task"},
                                                       {Kind::idea, "idea"},       {Kind::experiment, "experiment"},
                                                       {Kind::insight, "insight"}, {Kind::done, "done"},
                                                       {Kind::resume, "resume"},   {Kind::reflection, "reflection"}};
        for (const auto &[k, name] : kinds) {
            entries << entry(QString::fromLatin1(name), k, garden);
            entries << entry(QStringLiteral("archived ") + QString::fromLatin1(name), k, garden, 0, true);
        }
        QCOMPARE(texts(ProjectStory::story(entries, kind)), listed);
    }

    void cardCounts()
    {
        QList<Entry> entries = {
            entry(QStringLiteral("a"), Kind::note, garden),
            entry(QStringLiteral("b"), Kind::idea, garden),
            entry(QStringLiteral("c"), Kind::task, garden, 0, true),
            entry(QStringLiteral("d"), Kind::note, kitchen),
            entry(QStringLiteral("e"), Kind::note),
        };
        // entryCounts counts live entries per project. Archived "c" is not counted, and "e",
        // having no project, adds to no count.
        const QHash<QUuid, int> counts = ProjectStory::entryCounts(entries);
        QCOMPARE(counts.value(garden), 2);
        QCOMPARE(counts.value(kitchen), 1);
        // QHash::value gives 0 for a missing key, so a project without entries reads as zero.
        QCOMPARE(counts.value(gone), 0);
        QCOMPARE(ProjectStory::countText(counts.value(garden)), QStringLiteral("2 thoughts and steps"));
        // countText keeps the plural for one: 1 gives "1 thoughts and steps".
        QCOMPARE(ProjectStory::countText(1), QStringLiteral("1 thoughts and steps"));
        QCOMPARE(ProjectStory::countText(12345), QStringLiteral("12345 thoughts and steps"));
    }
};

QTEST_MAIN(TestIdeaFolders)
#include "test_ideafolders.moc"
