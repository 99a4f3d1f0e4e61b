/*
 * Tests ProjectMatcher from its lowest layer up. Text is folded into lowercase words without
 * accents, shortcut lists are cleaned and parsed into that form, and whole runs of words are
 * matched against project names and shortcuts. The matches are then ordered by locale, and one of
 * them may be picked automatically. A capture's project is chosen either by an id given by hand or
 * by that automatic pick. Projects come from the project helper with random ids, or with fixed ids
 * where order among equal names must be predictable, and describe turns match lists into short
 * strings so a whole list can be compared at once.
 */
#include "journal/projectmatcher.h"
#include "journal/uuidtext.h"

#include <QTest>

// These declarations let Project and ProjectMatch, and QLists of them, be used in QTest data
// columns and read back with QFETCH.
Q_DECLARE_METATYPE(kesu::Project)
Q_DECLARE_METATYPE(kesu::ProjectMatch)

using namespace kesu;

namespace {

// The last group is n padded with zeros to 12 decimal digits, so 3 gives
// 00000000-0000-0000-0000-000000000003, and text order of such ids follows their numbers.
QUuid fixedId(int n)
{
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// An id of 0 means a fresh random id. Leaving aliases as nullopt gives a project with no stored
// shortcut list, which aliasesForAProject checks alongside an empty list.
Project project(const QString &name, std::optional<QStringList> aliases = std::nullopt, int id = 0)
{
    return Project{id ? fixedId(id) : QUuid::createUuid(), name, 0, QStringLiteral("leaf"), std::move(aliases)};
}

// "Garden" for a name match, "Garden via gd" for a match through a shortcut.
QStringList describe(const QList<ProjectMatch> &matches)
{
    QStringList result;
    for (const ProjectMatch &m : matches)
        result.append(m.isName ? m.keyword : m.project.name + QStringLiteral(" via ") + m.keyword);
    return result;
}

} // namespace

class TestProjectMatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void words_data();
    void words();
    void aliasCleaning();
    void aliasesForAProject();
    void suggestedAlias_data();
    void suggestedAlias();
    void matches_data();
    void matches();
    void orderFollowsTheLocale_data();
    void orderFollowsTheLocale();
    void automaticMatch_data();
    void automaticMatch();
    void captureProject();
};

// words() lowercases, folds, strips accents and splits at anything that is not a letter, digit or
// joined mark; for example, "Café-Bar 2" gives cafe, bar, 2. Text that is only punctuation, or
// empty, gives no words.
void TestProjectMatcher::words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("accent, hyphen, number") << "Café-Bar 2" << QStringList{"cafe", "bar", "2"};
    QTest::newRow("accents of several letters") << "ÄÅÖ éèê" << QStringList{"aao", "eee"};
    QTest::newRow("decomposed accent") << "Cafe\u0301" << QStringList{"cafe"};
    QTest::newRow("sharp s folds to ss") << "Straße STRASSE" << QStringList{"strasse", "strasse"};
    QTest::newRow("dotted capital I") << "İstanbul" << QStringList{"istanbul"};
    QTest::newRow("ligature") << "\uFB01sh" << QStringList{"fish"};
    QTest::newRow("underscore and symbols split") << "snake_case+x🌱y" << QStringList{"snake", "case", "x", "y"};
    QTest::newRow("punctuation only") << " -- !! " << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
    // Marks belong to their letter: a vowel sign does not break a word, and a
    // virama is spelling, not an accent.
    QTest::newRow("Devanagari marks") << "कुछ नमस्ते" << QStringList{"कुछ", "नमस्ते"};
    QTest::newRow("Greek and Cyrillic lose their accents") << "ΆΛΦΑ Ёлка-Йод" << QStringList{"αλφα", "елка", "иод"};
    // Characters that join the one before them fold together with it.
    QTest::newRow("Hangul trailing jamo") << "가\u11A8 각" << QStringList{"각", "각"};
    QTest::newRow("accent after a Cyrillic letter") << "Е\u0308лка" << QStringList{"елка"};
    // Letters that are not a base letter plus an accent, such as ø and ł, stay as they are, while
    // the ó in łódź loses its accent.
    QTest::newRow("other scripts keep their letters") << "Ørsted łódź Ωmega" << QStringList{"ørsted", "łodz", "ωmega"};
}

// normalized() must equal the words joined by single spaces, so an empty word list gives the empty
// string.
void TestProjectMatcher::words()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(ProjectMatcher::words(text), words);
    QCOMPARE(ProjectMatcher::normalized(text), words.join(u' '));
}

// cleanAliases normalises each entry and drops empty results and later repeats: "Gd" and "gd" both
// become gd, and "g.d" and "G D" both become "g d". As the rows show, parseAliasInput splits at
// commas when the input has one, and otherwise at any whitespace, including tabs and the line
// separator.
void TestProjectMatcher::aliasCleaning()
{
    QCOMPARE(ProjectMatcher::cleanAliases({"Gd", "gd", "g.d", "", " ! ", "G D"}), (QStringList{"gd", "g d"}));
    QCOMPARE(ProjectMatcher::parseAliasInput(u"gd, Garden Notes,, GD"), (QStringList{"gd", "garden notes"}));
    QCOMPARE(ProjectMatcher::parseAliasInput(u"gd garden notes"), (QStringList{"gd", "garden", "notes"}));
    QCOMPARE(ProjectMatcher::parseAliasInput(u"gd\u2028garden\tGD"), (QStringList{"gd", "garden"}));
    QCOMPARE(ProjectMatcher::parseAliasInput(u" \n\t "), QStringList());
    QCOMPARE(ProjectMatcher::parseAliasInput(u""), QStringList());
}

// Stored shortcuts come back in their normalised form, in order, without repeats. A missing list
// and an empty list both give no aliases.
void TestProjectMatcher::aliasesForAProject()
{
    QCOMPARE(ProjectMatcher::aliases(project("Garden", QStringList{"gd garden"})),
             (QStringList{"gd garden", "gd", "garden"}));
    // A two-word name never equals one word of a shortcut.
    QCOMPARE(ProjectMatcher::aliases(project("Garden Plan", QStringList{"gp", "garden plan x"})),
             (QStringList{"gp", "garden plan x"}));
    // Stored shortcuts are read as their normalised form, without repeats.
    QCOMPARE(ProjectMatcher::aliases(project("Café", QStringList{"CAFÉ bar", "café", "cafe"})),
             (QStringList{"cafe bar", "cafe", "bar"}));
    QCOMPARE(ProjectMatcher::aliases(project("Garden")), QStringList());
    QCOMPARE(ProjectMatcher::aliases(project("Garden", QStringList{})), QStringList());
}

// The suggestion takes the first character of each word, with a capital after a lower-case letter
// starting a new word, folded to lower case. For example, "iPhone Notes" gives i, p, n. A
// single-letter result is dropped, so "Garden" and "ABC" give "".
void TestProjectMatcher::suggestedAlias_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("alias");
    QTest::newRow("one word") << "Garden" << "";
    QTest::newRow("capitals only") << "ABC" << "";
    QTest::newRow("camel case") << "GardenPlan" << "gp";
    QTest::newRow("lower then capital") << "iPhone Notes" << "ipn";
    QTest::newRow("words") << "my big garden" << "mbg";
    QTest::newRow("accent folded") << "Ö-Plan" << "op";
    // The first character keeps its combining mark, so कु and भी join into the suggestion.
    QTest::newRow("first character with its mark") << "कुछ भी" << "कुभी";
    QTest::newRow("nothing") << "  " << "";
}

void TestProjectMatcher::suggestedAlias()
{
    QFETCH(QString, name);
    QFETCH(QString, alias);
    QCOMPARE(ProjectMatcher::suggestedAlias(name), alias);
}

// A name or shortcut matches only as a run of whole consecutive words in the same order. So
// "gardening" misses Garden and "plan garden" misses Garden Plan, while capitals, accents,
// punctuation and extra spaces are ignored. When a project's name and one of its shortcuts both
// appear, only the name match is reported.
void TestProjectMatcher::matches_data()
{
    QTest::addColumn<QList<Project>>("projects");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    const QList<Project> garden{project("Garden", QStringList{"gd"})};
    QTest::newRow("part of a longer word") << garden << "gardening tips" << QStringList{};
    QTest::newRow("with punctuation") << garden << "my garden!" << QStringList{"Garden"};
    QTest::newRow("in capitals") << garden << "GARDEN" << QStringList{"Garden"};
    QTest::newRow("through a shortcut") << garden << "water the gd now" << QStringList{"Garden via gd"};
    QTest::newRow("name preferred over shortcut") << garden << "gd garden" << QStringList{"Garden"};
    QTest::newRow("empty text") << garden << "" << QStringList{};

    const QList<Project> cafe{project("Café")};
    QTest::newRow("plain letters find an accented name") << cafe << "cafe" << QStringList{"Café"};
    QTest::newRow("capitals with accent") << cafe << "CAFÉ" << QStringList{"Café"};
    QTest::newRow("accent and full stop") << cafe << "café." << QStringList{"Café"};
    QTest::newRow("sharp s") << QList<Project>{project("Straße")} << "STRASSE 5" << QStringList{"Straße"};

    const QList<Project> plan{project("Garden Plan")};
    QTest::newRow("hyphenated words") << plan << "garden-plan" << QStringList{"Garden Plan"};
    QTest::newRow("runs of spaces") << plan << "Garden   plan" << QStringList{"Garden Plan"};
    QTest::newRow("words in another order") << plan << "plan garden" << QStringList{};

    QTest::newRow("both names") << QList<Project>{project("Garden Plan"), project("Garden")} << "garden plan"
                                << QStringList{"Garden", "Garden Plan"};
    // A name with no letters or digits normalises to no words and can never match on its own, so
    // only its shortcut can find the project.
    QTest::newRow("name without letters only through its shortcut")
        << QList<Project>{project("***", QStringList{"stars"})} << "*** and stars" << QStringList{"*** via stars"};
    QTest::newRow("name without letters and empty text")
        << QList<Project>{project("***", QStringList{" "})} << "" << QStringList{};
    QTest::newRow("words of a shortcut that holds the name")
        << QList<Project>{project("Garden", QStringList{"gd garden"})} << "gd today" << QStringList{"Garden via gd"};
    // The stored "K.T." is normalised to "k t", and that normalised form is reported as the
    // keyword.
    QTest::newRow("shortcut stored unnormalised")
        << QList<Project>{project("Kitchen", QStringList{"K.T."})} << "k t sink" << QStringList{"Kitchen via k t"};
    // There is one match per project. The shortcut listed first in the project wins, not the one
    // that comes first in the text.
    QTest::newRow("first matching shortcut")
        << QList<Project>{project("Kitchen", QStringList{"kt", "sink"})} << "sink kt" << QStringList{"Kitchen via kt"};
    // Every occurrence of a keyword's first word is tried.
    QTest::newRow("later occurrence") << plan << "garden path, then garden plan" << QStringList{"Garden Plan"};
    // Starting at the first "a", the run "a a" is followed by "a", not "b"; the match is found
    // starting one word later.
    QTest::newRow("repeated words") << QList<Project>{project("a a b")} << "a a a b" << QStringList{"a a b"};

    // Order: name matches, then names, numbers by value, then UUID text.
    QTest::newRow("name match before alias match")
        << QList<Project>{project("Alpha", QStringList{"x"}), project("Zulu")} << "x zulu"
        << QStringList{"Zulu", "Alpha via x"};
    // Numbers in names compare by value, so 2 comes before 10, and a case difference alone does
    // not decide the order.
    QTest::newRow("numbers by value")
        << QList<Project>{project("Item 10"), project("item 2"), project("Item 1")} << "item 10 item 2 item 1"
        << QStringList{"Item 1", "item 2", "Item 10"};
    // "garden" and "Garden" normalise the same, so case breaks the tie, with lower case first.
    // "Gardenia" still sorts after both.
    QTest::newRow("case decides only between equal names")
        << QList<Project>{project("garden", std::nullopt, 1), project("Garden", std::nullopt, 2),
                          project("Gardenia", std::nullopt, 3)}
        << "garden gardenia" << QStringList{"garden", "Garden", "Gardenia"};
    // Equal names fall back to the id, so the project with fixed id 3 must come before the one
    // with id 20.
    QTest::newRow("identical names by id")
        << QList<Project>{project("Garden", std::nullopt, 20), project("Garden", std::nullopt, 3)} << "garden"
        << QStringList{"Garden", "Garden"};
}

void TestProjectMatcher::matches()
{
    QFETCH(QList<Project>, projects);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    // The tests run in the C locale: it must still sort as people do.
    const QList<ProjectMatch> found = ProjectMatcher::matches(text, projects);
    QCOMPARE(describe(found), expected);
    // Only this row needs an id check, because describe shows both projects as "Garden".
    if (QTest::currentDataTag() == QLatin1String("identical names by id"))
        QCOMPARE(found.first().project.id, fixedId(3));
}

void TestProjectMatcher::orderFollowsTheLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("expected");
    // In Finnish ö is a letter of its own after z; in English it sorts as o.
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                             << QStringList{"Item 2", "Öljy", "Zeta"};
    QTest::newRow("Finnish") << QLocale(QLocale::Finnish, QLocale::Finland) << QStringList{"Item 2", "Zeta", "Öljy"};
    // The C locale sorts here as English does, not by code point, where Ö would follow Z.
    QTest::newRow("C") << QLocale::c() << QStringList{"Item 2", "Öljy", "Zeta"};
}

void TestProjectMatcher::orderFollowsTheLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QStringList, expected);
    const QList<Project> projects{project("Zeta"), project("Öljy"), project("Item 2")};
    // "oljy", written without the accent, still finds Öljy, so each row tests only the order.
    QCOMPARE(describe(ProjectMatcher::matches(u"zeta oljy item 2", projects, locale)), expected);
}

// A single name match is chosen wherever it stands among alias matches. With no name match, a lone
// alias match is chosen. Two matches of the same kind, or none, give no choice.
void TestProjectMatcher::automaticMatch_data()
{
    QTest::addColumn<QList<ProjectMatch>>("matches");
    QTest::addColumn<QString>("chosen"); // empty for none
    const Project a = project("A");
    const Project b = project("B");
    // The third field marks a name match, and the second is the keyword that describe would print.
    const ProjectMatch nameA{a, "A", true}, nameB{b, "B", true}, aliasA{a, "x", false}, aliasB{b, "y", false};
    QTest::newRow("one name match among aliases") << QList<ProjectMatch>{nameA, aliasB} << "A";
    QTest::newRow("alias match before the name match") << QList<ProjectMatch>{aliasB, nameA} << "A";
    QTest::newRow("only an alias match") << QList<ProjectMatch>{aliasA} << "A";
    QTest::newRow("two alias matches") << QList<ProjectMatch>{aliasA, aliasB} << "";
    QTest::newRow("two name matches") << QList<ProjectMatch>{nameA, nameB} << "";
    QTest::newRow("nothing") << QList<ProjectMatch>{} << "";
}

void TestProjectMatcher::automaticMatch()
{
    QFETCH(QList<ProjectMatch>, matches);
    QFETCH(QString, chosen);
    const auto match = ProjectMatcher::automaticMatch(matches);
    QCOMPARE(match ? match->project.name : QString(), chosen);
}

// Passing true means the project was picked by hand: the id text alone decides and must be the
// upper-case uuidText of a listed project. Passing false applies the automatic choice to the
// text's matches, and any id passed is ignored.
void TestProjectMatcher::captureProject()
{
    const Project garden = project("Garden", QStringList{"gd"});
    const Project kitchen = project("Kitchen", QStringList{"kt"});
    const QList<Project> projects{garden, kitchen};
    const auto name = [](const std::optional<Project> &p) { return p ? p->name : QString(); };

    // By hand: the id decides and the text is not read.
    QCOMPARE(name(ProjectMatcher::captureProject(u"garden", projects, uuidText(kitchen.id), true)), "Kitchen");
    QCOMPARE(name(ProjectMatcher::captureProject(u"garden", projects, uuidText(QUuid::createUuid()), true)), "");
    QCOMPARE(name(ProjectMatcher::captureProject(u"garden", projects, QString(), true)), "");
    QCOMPARE(name(ProjectMatcher::captureProject(u"garden", projects, uuidText(kitchen.id).toLower(), true)), "");
    // Otherwise the automatic choice, whatever id is left over.
    QCOMPARE(name(ProjectMatcher::captureProject(u"kt and garden", projects, uuidText(kitchen.id), false)), "Garden");
    QCOMPARE(name(ProjectMatcher::captureProject(u"kt only", projects, QString(), false)), "Kitchen");
    QCOMPARE(name(ProjectMatcher::captureProject(u"gd and kt", projects, QString(), false)), "");
    QCOMPARE(name(ProjectMatcher::captureProject(u"neither", projects, QString(), false)), "");
    // Two names in one phrase leave the choice to the user.
    const QList<Project> nested{project("Garden"), project("Garden Plan")};
    // "Garden" and "Garden Plan" both match as names, so neither is chosen.
    QCOMPARE(name(ProjectMatcher::captureProject(u"the garden plan", nested, QString(), false)), "");
}

QTEST_GUILESS_MAIN(TestProjectMatcher)
#include "test_projectmatcher.moc"
