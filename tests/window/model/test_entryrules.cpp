// The rules behind the entry card and the entry sheet, by table.
#include "journal/records.h"
#include "journal/referencedate.h"
#include "window/model/entryrules.h"

#include <QtTest>

using namespace kesu;

// Each _data slot builds rows that the slot of the same name reads back by column name, so the
// columns of a pair must stay in step.
class TestEntryRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a typed link and whether the card shows it as a row. It also gives the row's
    // title, whether the sheet accepts the text as typed, and the value the sheet would store.
    void linkRule_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("acceptedTyped"); // what the sheet does with the text as typed
        QTest::addColumn<QString>("stored");

        // Only lower-case http, https and file schemes make a row. A web link's title is the whole
        // link.
        QTest::newRow("web link") << "https://x.org/a?b=1" << true << "https://x.org/a?b=1" << true
                                  << "https://x.org/a?b=1";
        QTest::newRow("plain http") << "http://x.org" << true << "http://x.org" << true << "http://x.org";
        // A file link's title is its last path segment, decoded; for a folder ending in a slash it
        // is the folder's own name.
        QTest::newRow("file") << "file:///d/plan.pdf" << true << "plan.pdf" << true << "file:///d/plan.pdf";
        QTest::newRow("file, escaped name")
            << "file:///d/my%20plan.pdf" << true << "my plan.pdf" << true << "file:///d/my%20plan.pdf";
        QTest::newRow("file folder") << "file:///d/notes/" << true << "notes" << true << "file:///d/notes/";
        QTest::newRow("ftp") << "ftp://x" << false << "" << false << "";
        // The scheme's case counts: a capital or mixed-case scheme gives neither a row nor an
        // accepted link.
        QTest::newRow("capital scheme") << "HTTPS://x.org" << false << "" << false << "";
        QTest::newRow("mixed-case scheme") << "Http://x.org" << false << "" << false << "";
        QTest::newRow("bare host") << "example.com" << false << "" << false << "";
        // Here the card and the sheet differ. The card needs the link exactly as stored, while the
        // sheet trims first, so there is no row but the input is accepted without the blanks.
        QTest::newRow("blanks around") << " https://x.org " << false << "" << true << "https://x.org";
        QTest::newRow("line break after") << "https://x.org\n" << false << "" << true << "https://x.org";
        QTest::newRow("space inside") << "https://x.org/a b" << false << "" << false << "";
        QTest::newRow("broken host") << "http://[bad" << false << "" << false << "";
        QTest::newRow("javascript") << "javascript:alert(1)" << false << "" << false << "";
    }

    void linkRule()
    {
        QFETCH(QString, link);
        QFETCH(bool, row);
        QFETCH(QString, title);
        QFETCH(bool, acceptedTyped);
        QFETCH(QString, stored);

        // linkRow is given the raw text, not the trimmed one.
        const std::optional<LinkRow> shown = linkRow(link);
        QCOMPARE(shown.has_value(), row);
        if (row) {
            QCOMPARE(shown->title, title);
            // The comparison is made in fully encoded form, so an escaped name such as %20 must
            // reach the row's url still escaped.
            QCOMPARE(shown->url.toString(QUrl::FullyEncoded), QUrl(link).toString(QUrl::FullyEncoded));
        }
        const LinkInput typed = checkLinkInput(link);
        QCOMPARE(typed.accepted, acceptedTyped);
        // A rejected input carries no link; value_or turns that empty optional into an empty
        // string to match the empty stored column.
        QCOMPARE(typed.link.value_or(QString()), stored);
    }

    // Blank input, even only tabs and newlines, counts as no link: it is accepted, nothing is
    // stored, and there is no card row.
    void blankLinkIsNoLink_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << " \t\n ";
    }

    void blankLinkIsNoLink()
    {
        QFETCH(QString, typed);
        const LinkInput input = checkLinkInput(typed);
        QVERIFY(input.accepted);
        QVERIFY(!input.link);
        QVERIFY(!linkRow(typed));
        // The absent link, nullopt, must also give no row.
        QVERIFY(!linkRow(std::nullopt));
    }

    // The sheet maps insight and reflection onto note, and every kind in captureKinds onto itself.
    void sheetShowsOnlyOfferedKinds()
    {
        QCOMPARE(editorKind(Kind::insight), Kind::note);
        QCOMPARE(editorKind(Kind::reflection), Kind::note);
        for (const Kind kind : captureKinds)
            QCOMPARE(editorKind(kind), kind);
    }

    // The title depends on both mode and kind. Create with note differs from create with resume,
    // and the nextStep and refine titles here come with resume.
    void titles_data()
    {
        QTest::addColumn<EditorMode>("mode");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("new") << EditorMode::create << Kind::note << "Catch a thought.";
        QTest::newRow("new continuation") << EditorMode::create << Kind::resume << "Leave yourself a starting point.";
        QTest::newRow("next step") << EditorMode::nextStep << Kind::resume << "Where did this idea lead?";
        QTest::newRow("refine") << EditorMode::refine << Kind::resume << "Refine your thought.";
    }

    void titles()
    {
        QFETCH(EditorMode, mode);
        QFETCH(Kind, kind);
        QFETCH(QString, title);
        QCOMPARE(editorTitle(mode, kind), title);
    }

    // Each row gives the typed text and the kind picked in the sheet. It also says whether the
    // entry belongs to a project aliased "gd", and gives the body and kind expected after saving.
    void savedBody_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Kind>("picked");
        QTest::addColumn<bool>("garden");
        QTest::addColumn<QString>("body");
        QTest::addColumn<Kind>("kind");

        // A flag such as -i picks the kind and is removed. With the project given, a leading alias
        // is dropped too: "gd -i plant roses" saves "plant roses" as an idea.
        QTest::newRow("shortcut and flag") << "gd -i plant roses" << Kind::note << true << "plant roses" << Kind::idea;
        // Without a flag the text is kept as typed, alias and line break included, and the picked
        // kind stands.
        QTest::newRow("no flag: as typed")
            << "gd plant\nroses" << Kind::task << true << "gd plant\nroses" << Kind::task;
        // A flag overrides the kind chosen in the picker.
        QTest::newRow("flag beats the picker")
            << "water -e the beds" << Kind::task << false << "water the beds" << Kind::experiment;
        // When a flag is found, line breaks become spaces, so two lines become one.
        QTest::newRow("flagged two lines")
            << "first line\nsecond -i line" << Kind::note << false << "first line second line" << Kind::idea;
        // Without a project the alias is plain text, so only the flag goes: "gd plant".
        QTest::newRow("shortcut kept without project")
            << "gd -i plant" << Kind::note << false << "gd plant" << Kind::idea;
        // A flag alone leaves an empty body that still takes the flag's kind.
        QTest::newRow("flag alone") << "-i" << Kind::note << false << "" << Kind::idea;
    }

    void savedBody()
    {
        QFETCH(QString, text);
        QFETCH(Kind, picked);
        QFETCH(bool, garden);
        QFETCH(QString, body);
        QFETCH(Kind, kind);

        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Garden");
        project.aliases = QStringList{QStringLiteral("gd")};
        // The project is passed only in garden rows, so the alias rule is seen both with and
        // without it.
        const EditorBody saved = editorBody(text, picked, garden ? std::optional(project) : std::nullopt);
        QCOMPARE(saved.text, body);
        QCOMPARE(saved.kind, kind);
    }

    // Both Helsinki rows cross a daylight saving change, where adding a fixed 24 hours would land
    // an hour off the wall clock.
    void tomorrowKeepsTheClockTimeAcrossDaylightSaving_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("expected");
        const QTimeZone helsinki("Europe/Helsinki");
        QTest::newRow("spring forward") << "Europe/Helsinki" << QDateTime({2026, 3, 28}, {23, 30}, helsinki)
                                        << QDateTime({2026, 3, 29}, {23, 30}, helsinki);
        QTest::newRow("fall back") << "Europe/Helsinki" << QDateTime({2026, 10, 24}, {8, 0}, helsinki)
                                   << QDateTime({2026, 10, 25}, {8, 0}, helsinki);
        QTest::newRow("end of year") << "UTC" << QDateTime({2026, 12, 31}, {12, 0}, QTimeZone::utc())
                                     << QDateTime({2027, 1, 1}, {12, 0}, QTimeZone::utc());
    }

    void tomorrowKeepsTheClockTimeAcrossDaylightSaving()
    {
        QFETCH(QString, zone);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, expected);
        const QDateTime moved = tomorrowFrom(now);
        const QTimeZone tz(zone.toUtf8());
        // Through the journal's own number, as the card stores it.
        const QDateTime stored = dateTimeFrom(dateStampFrom(moved), tz);
        // Only date and time are compared, not the offset, because across the change the result's
        // UTC offset differs from the start's.
        QCOMPARE(stored.date(), expected.date());
        QCOMPARE(stored.time(), expected.time());
    }

    // Each row pairs a locale name with the text expected for one fixed UTC moment. en_US puts the
    // month first and uses a 12-hour clock; C and en_GB put the day first and use a 24-hour clock.
    void cardDateFollowsTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("C") << "C"
                           << "16 Dec 2026, 15:30";
        QTest::newRow("en_US") << "en_US"
                               << "Dec 16, 2026, 3:30 PM";
        QTest::newRow("en_GB") << "en_GB"
                               << "16 Dec 2026, 15:30";
    }

    void cardDateFollowsTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        const QDateTime moment({2026, 12, 16}, {15, 30}, QTimeZone::utc());
        // The locale is passed in rather than taken from the system, so the result does not depend
        // on the machine running the test.
        QCOMPARE(cardDateText(moment, QLocale(locale)), text);
    }
};

// QTEST_GUILESS_MAIN creates only a QCoreApplication, so these rules run without a display.
QTEST_GUILESS_MAIN(TestEntryRules)
#include "test_entryrules.moc"
