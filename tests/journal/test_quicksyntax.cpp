/*
 * Data-driven Qt tests for two quick-entry helpers. QuickSyntax::parse takes one kind flag such as
 * -p or -i out of typed text and returns the rest. QuickSyntax::removingProjectPrefix drops a
 * leading project name or shortcut. Each _data slot fills a table of named rows, and the slot of
 * the same name without the suffix runs once per row. That slot fetches the columns by name and
 * compares them with the helper's result.
 */
#include "journal/quicksyntax.h"

#include <QTest>

// Registering std::optional<Project> as a metatype lets it serve as a QTest column type for
// addColumn and QFETCH.
Q_DECLARE_METATYPE(std::optional<kesu::Project>)

using namespace kesu;

namespace {

// Each call gets a fresh id and fixed values for the other fields. The aliases are passed through,
// so std::nullopt stands for a project with no shortcut list at all.
std::optional<Project> project(const QString &name, std::optional<QStringList> aliases)
{
    return Project{QUuid::createUuid(), name, 0, QStringLiteral("leaf"), std::move(aliases)};
}

} // namespace

class TestQuickSyntax : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void removingProjectPrefix_data();
    void removingProjectPrefix();
};

void TestQuickSyntax::parse_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kind"); // raw value, empty for none

    QTest::newRow("flag at the end") << "Plan the launch -p" << "Plan the launch" << "Plan";
    QTest::newRow("upper-case flag") << "Plan the launch -P" << "Plan the launch" << "Plan";
    QTest::newRow("flag alone") << "-i" << "" << "Idea";
    QTest::newRow("-t") << "-t why" << "why" << "Thought";
    QTest::newRow("-e") << "try -e this" << "try this" << "Experiment";
    QTest::newRow("-d is stored as Created") << "-D shipped" << "shipped" << "Created";
    QTest::newRow("-c") << "resume -c" << "resume" << "Continue from here";
    QTest::newRow("-n") << "-n resume" << "resume" << "Continue from here";
    // A second flag, even the same letter, leaves the input unparsed: the text comes back exactly
    // as typed and no kind is set.
    QTest::newRow("same flag twice") << "-i -i" << "-i -i" << "";
    QTest::newRow("two flags, same kind") << "-c x -n" << "-c x -n" << "";
    QTest::newRow("two flags keep the text as typed") << " -i  -p tea\nleaves " << " -i  -p tea\nleaves " << "";
    QTest::newRow("joined to a word") << "tea-i" << "tea-i" << "";
    QTest::newRow("joined to punctuation") << "-i, tea" << "-i, tea" << "";
    QTest::newRow("no flag letter") << "-x marks" << "-x marks" << "";
    // U+0130 is not taken as the flag letter i, so the input stays as it is.
    QTest::newRow("dotted capital I is no flag") << "-\u0130 x" << "-\u0130 x" << "";
    QTest::newRow("unflagged text is untouched") << "  as typed \n" << "  as typed \n" << "";
    QTest::newRow("empty") << "" << "" << "";
    // Every separator becomes one space, but one next to the flag goes with it.
    QTest::newRow("runs of spaces") << "a  -i  b" << "a   b" << "Idea";
    QTest::newRow("line break becomes a space") << "one\ntwo -e" << "one two" << "Experiment";
    QTest::newRow("flagged text is trimmed") << "  \tspaced -d  " << "spaced" << "Created";
    QTest::newRow("tab, no-break space and line separator")
        << "a\t-p\u00A0b\u2028c" << "a b c" << "Plan";
    QTest::newRow("ideographic space and U+0085") << "a\u3000-i\u0085b" << "a b" << "Idea";
    // CR and LF count as two separators each. One of the four goes with the flag and the other
    // three become spaces, which gives "a   b".
    QTest::newRow("carriage return and line feed") << "a\r\n-i\r\nb" << "a   b" << "Idea";
}

void TestQuickSyntax::parse()
{
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(QString, kind);
    const QuickSyntax parsed = QuickSyntax::parse(input);
    QCOMPARE(parsed.text, text);
    // An empty kind column means the parsed kind must be unset, not compared with a converted raw
    // value.
    if (kind.isEmpty())
        QVERIFY(!parsed.kind);
    else
        QCOMPARE(parsed.kind, kindFromRawValue(kind));
}

void TestQuickSyntax::removingProjectPrefix_data()
{
    QTest::addColumn<std::optional<Project>>("project");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    const auto garden = project(QStringLiteral("Garden"), QStringList{"gd", "gd notes"});
    QTest::newRow("no project") << std::optional<Project>() << "  garden buy \n" << "  garden buy \n";
    // Both "gd" and "gd notes" match here, and the whole "gd notes" is removed, not just "gd".
    QTest::newRow("longer shortcut wins") << garden << "gd notes buy seeds" << "buy seeds";
    QTest::newRow("shortcut in capitals") << garden << "GD buy seeds" << "buy seeds";
    QTest::newRow("name, surrounding space") << garden << "  garden   buy seeds " << "buy seeds";
    // The keyword must be followed by a plain space. Punctuation, a line break or a tab after it
    // leaves the input untouched, and so does ending right after it.
    QTest::newRow("punctuation after the name") << garden << "Garden: buy seeds" << "Garden: buy seeds";
    QTest::newRow("line break after the shortcut") << garden << "gd\nbuy seeds" << "gd\nbuy seeds";
    QTest::newRow("tab after the shortcut") << garden << "gd\tbuy seeds" << "gd\tbuy seeds";
    QTest::newRow("shortcut alone") << garden << "gd" << "gd";
    QTest::newRow("untouched when nothing matches") << garden << "  buy gd seeds " << "  buy gd seeds ";
    // Only the first keyword goes, so the second "gd" stays in the text.
    QTest::newRow("only once") << garden << "gd gd seeds" << "gd seeds";
    QTest::newRow("a longer word is no keyword") << garden << "gardening tips" << "gardening tips";

    const auto cafe = project(QStringLiteral("Café"), QStringList{"cafe"});
    QTest::newRow("through the name") << cafe << "café ideas" << "ideas";
    QTest::newRow("through the shortcut") << cafe << "cafe ideas" << "ideas";
    QTest::newRow("capitals with accent") << cafe << "CAFÉ ideas" << "ideas";
    // The same characters written with a combining accent: five code units
    // but four characters, so exactly the keyword goes.
    QTest::newRow("decomposed accent") << cafe << "cafe\u0301 ideas" << "ideas";
    // The combining accent here joins the space, so the keyword is not followed by a plain space
    // and nothing is removed.
    QTest::newRow("accent on the following space") << cafe << "cafe \u0301ideas" << "cafe \u0301ideas";

    // Characters are what the user sees: an emoji family is one.
    const auto family = project(QStringLiteral("👩‍👩‍👧 Home"), QStringList{"home"});
    QTest::newRow("emoji in the name") << family << "👩‍👩‍👧 home fix the door" << "fix the door";

    // A shortcut of several words that holds the name also offers its words.
    const auto expanded = project(QStringLiteral("Garden"), QStringList{"gd garden"});
    QTest::newRow("word of a shortcut") << expanded << "gd water" << "water";
    // With no shortcut list, the two-word name itself is matched as the prefix.
    QTest::newRow("project read without shortcuts")
        << project(QStringLiteral("Garden Plan"), std::nullopt) << "garden plan water" << "water";
}

void TestQuickSyntax::removingProjectPrefix()
{
    QFETCH(std::optional<Project>, project);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(QuickSyntax::removingProjectPrefix(input, project), expected);
}

// Runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestQuickSyntax)
#include "test_quicksyntax.moc"
