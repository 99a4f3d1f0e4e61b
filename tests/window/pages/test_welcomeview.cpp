// The guide: its language rule and setting, the shortcut label in its texts,
// its sections and the actions behind its buttons.
#include "fetch/fetchrules.h"
#include "platform/settings.h"
#include "testsupport/accessibility.h"
#include "window/pages/welcomeview.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QtTest>

using namespace kesu;

namespace {

// Counts how often each action handed to the guide has run. Each Guide owns its own counters, so
// every test starts from zero.
struct Calls
{
    int capture = 0, project = 0, fetch = 0, finish = 0, tasks = 0;
};

struct Guide
{
    // The lambdas capture this and only bump calls, which is declared before view and so is built
    // first. Passing false for withTasks gives the view std::nullopt, so it has no tasks action at
    // all.
    Guide(Settings &settings, const QString &shortcut = QStringLiteral("Alt+F"), bool withTasks = true)
        : view(
              settings, shortcut, [this] { ++calls.capture; }, [this] { ++calls.project; }, [this] { ++calls.fetch; },
              [this] { ++calls.finish; },
              withTasks ? std::optional<std::function<void()>>([this] { ++calls.tasks; }) : std::nullopt)
    {
        // A tall size leaves room for every section to lay out once all of them are expanded.
        view.resize(900, 3000);
    }
    // Opens every section so that the texts and buttons inside it count as visible to visibleTexts
    // and buttonTitled, which both skip hidden widgets.
    void expandAll()
    {
        for (GuideSection *s : view.sections())
            s->setExpanded(true);
    }
    // Gives one open flag per section, in the order sections() returns them. A new guide gives
    // {true, false, false, false}.
    QList<bool> expanded() const
    {
        QList<bool> states;
        for (const GuideSection *s : view.sections())
            states << s->isExpanded();
        return states;
    }

    Calls calls;
    WelcomeView view;
};

// Button titles double an ampersand to show it literally. Folding && back to & gives the text the
// user sees, so "Shortcuts && other names" compares equal to "Shortcuts & other names".
QString unescaped(QString text)
{
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// Every text the page shows, in page order: labels (rich ones as plain
// text) and button titles.
QStringList visibleTexts(const QWidget &page)
{
    // Texts are listed in the order findChildren walks the page's object tree, so tests that
    // compare positions depend on that order.
    QStringList texts;
    for (const QWidget *w : page.findChildren<QWidget *>()) {
        // isVisibleTo measures against the page itself, so this works before the page is shown,
        // and it drops the contents of collapsed sections.
        if (!w->isVisibleTo(&page))
            continue;
        // Any label that is not plain text goes through QTextDocumentFragment, so markup and
        // entities never reach the comparisons.
        if (const auto *label = qobject_cast<const QLabel *>(w))
            texts << (label->textFormat() == Qt::PlainText
                          ? label->text()
                          : QTextDocumentFragment::fromHtml(label->text()).toPlainText());
        else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            texts << unescaped(button->text());
    }
    return texts;
}

// Returns the which-th visible button, counting from zero, whose unescaped title matches. which is
// only decremented on a match, so which=1 skips the first match. Gives nullptr when there are too
// few matches, which the check for a third "Create a project" relies on.
QAbstractButton *buttonTitled(const QWidget &page, const QString &title, int which = 0)
{
    for (QAbstractButton *button : page.findChildren<QAbstractButton *>())
        if (button->isVisibleTo(&page) && unescaped(button->text()) == title && which-- == 0)
            return button;
    return nullptr;
}

bool shows(const QWidget &page, const QString &text)
{
    // Matches a whole text exactly, not a substring of one.
    return visibleTexts(page).contains(text);
}

} // namespace

// The tests drive WelcomeView only through the "guideLanguage" setting, the shortcut label, the
// counting actions, and clicks or key presses on its buttons.
class TestWelcomeView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each flag sample is read with its meaning, in the guide's language; a
    // sample is text, no control of its own for the keyboard to stop on.
    void flagSamplesAreReadWithTheirMeaning_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("resume");
        // Each expected line is the row's static texts joined by single spaces, in the order the
        // accessibility helper reports them.
        QTest::newRow("en") << "en"
                            << "-p Plan · something you intend to do"
                            << "-c Continue from here · a starting point for continuing";
        QTest::newRow("fi") << "fi"
                            << "-p Plan · jotain, mitä aiot tehdä"
                            << "-c Continue from here · mistä jatkat seuraavaksi";
    }

    void flagSamplesAreReadWithTheirMeaning()
    {
        QFETCH(QString, language);
        QFETCH(QString, plan);
        QFETCH(QString, resume);
        Settings settings;
        settings.setText(QStringLiteral("guideLanguage"), language);
        Guide guide(settings);
        guide.expandAll();
        guide.view.show();
        QStringList rows;
        // Rows are found by the object name "syntaxRow". No widget inside a row may take Tab
        // focus.
        for (QWidget *row : guide.view.findChildren<QWidget *>(QStringLiteral("syntaxRow"))) {
            for (QWidget *w : row->findChildren<QWidget *>())
                QVERIFY2(!(w->focusPolicy() & Qt::TabFocus), qPrintable(w->accessibleName()));
            QStringList read;
            // Only StaticText roles are read, so any other accessible object in the row adds
            // nothing to the joined line.
            for (QAccessibleInterface *iface : testsupport::shownObjects(row))
                if (iface->role() == QAccessible::StaticText)
                    read.append(iface->text(QAccessible::Name));
            rows.append(read.join(QLatin1Char(' ')));
        }
        // Both languages must produce six rows, and the plan and resume lines must each equal one
        // of them.
        QCOMPARE(rows.size(), 6);
        QVERIFY2(rows.contains(plan), qPrintable(rows.join(QLatin1Char('\n'))));
        QVERIFY2(rows.contains(resume), qPrintable(rows.join(QLatin1Char('\n'))));
    }

    void onlyFiExactlyIsFinnish_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<bool>("finnish");
        // Only the exact text "fi" selects Finnish. An uppercase "FI", an empty text, an unknown
        // code, a number and an absent value all fall back to English.
        QTest::newRow("fi") << QJsonValue(QStringLiteral("fi")) << true;
        QTest::newRow("en") << QJsonValue(QStringLiteral("en")) << false;
        QTest::newRow("empty") << QJsonValue(QString()) << false;
        QTest::newRow("FI") << QJsonValue(QStringLiteral("FI")) << false;
        QTest::newRow("xx") << QJsonValue(QStringLiteral("xx")) << false;
        QTest::newRow("not a text") << QJsonValue(3) << false;
        QTest::newRow("absent") << QJsonValue() << false;
    }

    void onlyFiExactlyIsFinnish()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(bool, finnish);
        Settings settings;
        // setValue takes a raw QJsonValue, so non-text and absent values can be stored, which
        // setText cannot do.
        settings.setValue(QStringLiteral("guideLanguage"), stored);
        Guide guide(settings);
        QCOMPARE(guide.view.language(), finnish ? GuideLanguage::finnish : GuideLanguage::english);
        // Checks both a heading and a button title, so labels and buttons are both redrawn in the
        // chosen language.
        QVERIFY(shows(guide.view, finnish ? QStringLiteral("Lyhyt esittely") : QStringLiteral("A quick introduction")));
        QVERIFY(shows(guide.view, finnish ? QStringLiteral("Siirry päivääni") : QStringLiteral("Go to my day")));
    }

    // Page by page, no Finnish text may equal the English one in its place,
    // apart from the few the two languages share.
    void everyTextHasItsFinnish()
    {
        Settings english;
        Settings finnish;
        finnish.setText(QStringLiteral("guideLanguage"), QStringLiteral("fi"));
        Guide en(english);
        Guide fi(finnish);
        en.expandAll();
        fi.expandAll();
        // The two lists are compared position by position, so both languages must show the same
        // number of texts in the same order.
        const QStringList enTexts = visibleTexts(en.view);
        const QStringList fiTexts = visibleTexts(fi.view);
        QCOMPARE(fiTexts.size(), enTexts.size());
        // Guards against a check that passes with nothing in it, for example if the sections never
        // opened.
        QVERIFY(enTexts.size() > 60);
        // Texts that are the same in both languages: numerals, Fetch, the two language names, the
        // flag letters and one emoji.
        const QSet<QString> shared = {QStringLiteral("1"),
                                      QStringLiteral("2"),
                                      QStringLiteral("3"),
                                      QStringLiteral("Fetch"),
                                      QStringLiteral("English"),
                                      QStringLiteral("Suomi"),
                                      QStringLiteral("-p"),
                                      QStringLiteral("-t"),
                                      QStringLiteral("-e"),
                                      QStringLiteral("-i"),
                                      QStringLiteral("-d"),
                                      QStringLiteral("-c"),
                                      QString::fromUcs4(U"\U0001F436")};
        for (qsizetype i = 0; i < enTexts.size(); ++i) {
            // The index is printed on failure because an empty text has nothing else to report.
            QVERIFY2(!enTexts.at(i).isEmpty(), qPrintable(QString::number(i)));
            if (!shared.contains(enTexts.at(i)))
                QVERIFY2(fiTexts.at(i) != enTexts.at(i), qPrintable(enTexts.at(i)));
        }
    }

    void choosingSuomiStoresItAndRedrawsAtOnceKeepingOpenSections()
    {
        Settings settings;
        Guide guide(settings);
        // The first section starts open, so clicking the third section's toggle gives {true,
        // false, true, false}.
        guide.view.sections().at(2)->toggle()->click();
        const QList<bool> open = guide.expanded();
        QCOMPARE(open, (QList<bool>{true, false, true, false}));

        QAbstractButton *suomi = buttonTitled(guide.view, QStringLiteral("Suomi"));
        QVERIFY(suomi);
        suomi->click();
        // The choice is stored in Settings at once, not only shown on the page.
        QCOMPARE(settings.text(QStringLiteral("guideLanguage")), std::optional(QStringLiteral("fi")));
        QVERIFY(shows(guide.view, QStringLiteral("Projektien tehtävätaulut")));
        QVERIFY(!shows(guide.view, QStringLiteral("Project task boards")));
        QVERIFY(suomi->isChecked());
        // Redrawing in the new language must keep exactly the sections that were open.
        QCOMPARE(guide.expanded(), open);

        // A new guide reads the setting; a change made elsewhere redraws.
        Guide another(settings);
        QCOMPARE(another.view.language(), GuideLanguage::finnish);
        // The setting is changed on Settings directly, not through a button. Both guides must
        // redraw, so each view follows changes to Settings.
        settings.setText(QStringLiteral("guideLanguage"), QStringLiteral("en"));
        QVERIFY(shows(another.view, QStringLiteral("Project task boards")));
        QVERIFY(shows(guide.view, QStringLiteral("Project task boards")));
        // The language buttons follow the stored value too, so after the outside change English is
        // the one checked.
        QVERIFY(buttonTitled(guide.view, QStringLiteral("English"))->isChecked());
        QCOMPARE(guide.expanded(), open);
    }

    void theShortcutLabelIsJoinedAsGiven_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detailStart");
        QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("Alt+F")
                            << QStringLiteral("Open quick capture with Alt+F")
                            << QStringLiteral("Press Alt+F. Type the project shortcut");
        QTest::newRow("fi") << QStringLiteral("fi") << QStringLiteral("Alt+F") << QStringLiteral("Avaa pikakirjaus: Alt+F")
                            << QStringLiteral("Paina Alt+F. Kirjoita projektin lyhenne");
        // The label is inserted verbatim. An empty label leaves "Press . Type", with nothing
        // between the words.
        QTest::newRow("empty label") << QStringLiteral("en") << QString() << QStringLiteral("Open quick capture with ")
                                     << QStringLiteral("Press . Type");
        // Leading and trailing spaces survive, and the & reaches the label text unescaped.
        QTest::newRow("untrimmed") << QStringLiteral("en") << QStringLiteral(" Ctrl+& ")
                                   << QStringLiteral("Open quick capture with  Ctrl+& ") << QStringLiteral("Press  Ctrl+& . ");
    }

    void theShortcutLabelIsJoinedAsGiven()
    {
        QFETCH(QString, language);
        QFETCH(QString, label);
        QFETCH(QString, title);
        QFETCH(QString, detailStart);
        Settings settings;
        settings.setText(QStringLiteral("guideLanguage"), language);
        // The title must be a whole label text, while the detail text only has to start with
        // detailStart.
        const auto check = [&](const WelcomeView &view) {
            const QStringList texts = visibleTexts(view);
            QVERIFY2(texts.contains(title), qPrintable(texts.join(QLatin1Char('\n'))));
            QVERIFY(
                std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.startsWith(detailStart); }));
        };
        Guide given(settings, label);
        check(given.view);
        // The coordinator's new label arrives after the guide was built.
        Guide later(settings, QStringLiteral("Super+X"));
        later.view.setShortcut(label);
        check(later.view);
    }

    void aNewGuideOpensOnlyTheTypingSection()
    {
        Settings settings;
        Guide guide(settings);
        // Only the first section is open on a new guide, and its section titles come in this fixed
        // order.
        QCOMPARE(guide.expanded(), (QList<bool>{true, false, false, false}));
        QStringList titles;
        for (const GuideSection *s : guide.view.sections())
            titles << s->title();
        QCOMPARE(titles, (QStringList{QStringLiteral("Save to a project by typing"), QStringLiteral("How Fetch works"),
                                      QStringLiteral("Project task boards"),
                                      QStringLiteral("Your data and this test version")}));
        // This button lives in the collapsed second section, so it is hidden until that section
        // opens.
        QVERIFY(!shows(guide.view, QStringLiteral("Open Fetch setup")));
        // Keyboard: the title is a button that opens its section.
        guide.view.sections().at(1)->toggle()->setFocus();
        QTest::keyClick(guide.view.sections().at(1)->toggle(), Qt::Key_Space);
        QVERIFY(guide.view.sections().at(1)->isExpanded());
        QVERIFY(shows(guide.view, QStringLiteral("Open Fetch setup")));
    }

    void eachButtonCallsItsAction()
    {
        Settings settings;
        Guide guide(settings);
        // Every section is opened first, because buttonTitled ignores buttons in collapsed
        // sections.
        guide.expandAll();
        buttonTitled(guide.view, QStringLiteral("Try quick capture"))->click();
        // There are two "Create a project" buttons, and both run the project action, so its count
        // reaches 2. A third must not exist.
        buttonTitled(guide.view, QStringLiteral("Create a project"), 0)->click();
        buttonTitled(guide.view, QStringLiteral("Create a project"), 1)->click();
        buttonTitled(guide.view, QStringLiteral("Open Fetch setup"))->click();
        buttonTitled(guide.view, QStringLiteral("Open Tasks"))->click();
        // "Go to my day" runs the finish action.
        buttonTitled(guide.view, QStringLiteral("Go to my day"))->click();
        QCOMPARE(guide.calls.capture, 1);
        QCOMPARE(guide.calls.project, 2);
        QCOMPARE(guide.calls.fetch, 1);
        QCOMPARE(guide.calls.tasks, 1);
        QCOMPARE(guide.calls.finish, 1);
        QVERIFY(!buttonTitled(guide.view, QStringLiteral("Create a project"), 2));

        // "Open Tasks" follows the section's two texts.
        const QStringList texts = visibleTexts(guide.view);
        // The two texts just before the button, in visibleTexts order, must be the section's two
        // explanations.
        const qsizetype at = texts.indexOf(QStringLiteral("Open Tasks"));
        QVERIFY(texts.at(at - 1).startsWith(QStringLiteral("Add list creates your own stage.")));
        QVERIFY(texts.at(at - 2).startsWith(QStringLiteral("Open a note’s menu")));

        // Every button, visible or not, must carry an accessible name.
        for (const QAbstractButton *button : guide.view.findChildren<QAbstractButton *>()) {
            QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->text()));
            // A radio button is reached through its group's one Tab stop.
            QVERIFY(button->focusPolicy() & (button->autoExclusive() ? Qt::ClickFocus : Qt::TabFocus));
        }
    }

    void withoutTasksThereIsNoOpenTasks()
    {
        Settings settings;
        // The third argument false builds the guide without a tasks action.
        Guide guide(settings, QStringLiteral("Alt+F"), false);
        guide.expandAll();
        QVERIFY(!buttonTitled(guide.view, QStringLiteral("Open Tasks")));
        // Without the tasks action only the button goes away. The section and its text about lists
        // stay.
        QVERIFY(shows(guide.view, QStringLiteral("Project task boards")));
        const QStringList texts = visibleTexts(guide.view);
        QVERIFY(std::any_of(texts.begin(), texts.end(),
                            [](const QString &t) { return t.startsWith(QStringLiteral("Add list creates")); }));
    }

    void typographyIsKept_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("fragments");
        // The English texts use typographic apostrophes, curly quotes and a real ellipsis. The
        // Finnish quote uses ” on both sides.
        QTest::newRow("en") << QStringLiteral("en")
                            << QStringList{
                                   QStringLiteral("project’s"),        QStringLiteral("note’s"),
                                   QStringLiteral("task’s"),           QStringLiteral("list’s"),
                                   QStringLiteral("package’s"),        QStringLiteral("Fetch’s"),
                                   QStringLiteral("“add a new tree”"), QStringLiteral("Meet Kesu.\nA home"),
                                   QStringLiteral("shortcuts…"),       QStringLiteral("Shortcuts & other names"),
                                   QStringLiteral("this computer")};
        QTest::newRow("fi") << QStringLiteral("fi")
                            << QStringList{QStringLiteral("”tee uusi puu”"), QStringLiteral("Tässä on Kesu.\nKoti"),
                                           QStringLiteral("Edit project & shortcuts…"),
                                           QStringLiteral("tällä tietokoneella")};
    }

    void typographyIsKept()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, fragments);
        Settings settings;
        settings.setText(QStringLiteral("guideLanguage"), language);
        Guide guide(settings);
        guide.expandAll();
        // Joining with a blank line means a fragment containing a single newline, such as "Meet
        // Kesu.\nA home", must come from inside one text.
        const QString all = visibleTexts(guide.view).join(QStringLiteral("\n\n"));
        for (const QString &fragment : fragments)
            QVERIFY2(all.contains(fragment), qPrintable(fragment));
        // Straight apostrophes and double quotes must not appear anywhere on the page, in either
        // language.
        QVERIFY(!all.contains(QLatin1Char('\'')));
        QVERIFY(!all.contains(QLatin1Char('"')));
        // Kesu runs on Linux: the guide speaks of this computer.
        QVERIFY(!all.contains(QRegularExpression(QStringLiteral("\\bMac"))));
    }

    void theBrowserNoteNamesTheFetchHosts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("lastJoin");
        // Only the joiner before the last host differs between the languages.
        QTest::newRow("en") << QStringLiteral("en") << QStringLiteral(" and ");
        QTest::newRow("fi") << QStringLiteral("fi") << QStringLiteral(" ja ");
    }

    void theBrowserNoteNamesTheFetchHosts()
    {
        QFETCH(QString, language);
        QFETCH(QString, lastJoin);
        Settings settings;
        settings.setText(QStringLiteral("guideLanguage"), language);
        Guide guide(settings);
        guide.expandAll();
        QStringList hosts;
        // FetchRules::hosts yields source and host pairs. Only the hosts are used, in the order
        // given.
        for (const auto &[source, host] : FetchRules::hosts())
            hosts << host;
        // Exactly three hosts are needed for the list form built below.
        QCOMPARE(hosts.size(), 3);
        // Hosts x, y and z give "x, y and z." in English and "x, y ja z." in Finnish. Some text on
        // the page must contain that list.
        const QString list =
            hosts.at(0) + QStringLiteral(", ") + hosts.at(1) + lastJoin + hosts.at(2) + QLatin1Char('.');
        const QStringList texts = visibleTexts(guide.view);
        QVERIFY2(std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.contains(list); }),
                 qPrintable(list));
    }
};

// QTEST_MAIN creates the application and runs each private slot. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestWelcomeView)
#include "test_welcomeview.moc"
