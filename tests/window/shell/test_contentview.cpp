// The main window's shell, offscreen: layout, sections, filters, navigation,
// the first launch, literal user text and the listing.
#include "windowtesthelpers.h"

#include "tasks/boardrules.h"
#include "testsupport/fakeplatform.h"
#include "ui/focushelpers.h"
#include "ui/look.h"

#include <QVariantAnimation>

using namespace kesu;
using namespace testsupport;

class TestContentView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compactBelow1050_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        // The boundary: 1049 is still compact, and 1050 is the first wide width.
        QTest::newRow("1049") << 1049 << true;
        QTest::newRow("1050") << 1050 << false;
    }

    void compactBelow1050()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);
        WindowFixture f;
        ContentView &window = f.make();
        // The window is shown at the row's width, and the column margins then follow the mode: 22
        // when compact, 36 when wide.
        showAt(window, width);
        QCOMPARE(window.compact(), compact);
        auto *column = window.findChild<QWidget *>(QStringLiteral("mainColumn"));
        QCOMPARE(column->layout()->contentsMargins().left(), compact ? 22 : 36);
        QCOMPARE(column->layout()->contentsMargins().top(), compact ? 22 : 36);

        QAbstractButton *catchThought = button(&window, QStringLiteral("Catch a thought"));
        QAbstractButton *floating = button(&window, QStringLiteral("Open floating capture · Alt+F"));
        QVERIFY(catchThought && floating);
        // Geometry is valid only once layout has run after the show, hence the polling.
        QTRY_VERIFY(catchThought->geometry().isValid() && floating->width() > 0);
        // The title label's parent block, whose bottom edge the compact date picker sits under.
        auto *title = window.findChild<QWidget *>(QStringLiteral("headerTitle"))->parentWidget();
        auto *date = window.findChild<QDateEdit *>(QStringLiteral("datePicker"));
        // The picker keeps the same fixed width in both modes.
        QCOMPARE(date->width(), 125);
        const QPoint titleAt = title->mapTo(&window, QPoint(0, 0));
        const QPoint dateAt = date->mapTo(&window, QPoint(0, 0));
        if (compact) {
            QCOMPARE(floating->x(), catchThought->x());
            // QRect::bottom() is y + height - 1, so the extra 1 turns this into the gap in pixels.
            // In compact mode the floating button is stacked 12 pixels below the other.
            QCOMPARE(floating->y() - catchThought->geometry().bottom() - 1, 12);
            QCOMPARE(dateAt.x(), titleAt.x());
            QCOMPARE(dateAt.y() - (titleAt.y() + title->height()), 12);
        } else {
            // Wide mode puts the two buttons side by side on one centre line.
            QVERIFY(floating->x() > catchThought->geometry().right());
            QCOMPARE(floating->geometry().center().y(), catchThought->geometry().center().y());
            // The picker sits at the trailing edge of the row.
            QCOMPARE(dateAt.x() + date->width(), column->mapTo(&window, QPoint(column->width() - 36, 0)).x());
        }
    }

    void sections_data()
    {
        // Each row gives a section, the page object it shows, the header title, and whether the
        // date picker is visible.
        QTest::addColumn<Section>("section");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("title"); // empty: no header and no action row
        QTest::addColumn<bool>("datePicker");

        const QString day = QStringLiteral("What will today become?");
        QTest::newRow("Your day") << Section::day << "dayPage" << day << true;
        QTest::newRow("Your week") << Section::week << "weekPage"
                                   << "Look at what took shape." << true;
        // Fetch shares the day title but has no picker.
        QTest::newRow("Fetch") << Section::fetch << "fetchPage" << day << false;
        QTest::newRow("Tasks") << Section::tasks << "tasksPage"
                               << "" << false;
        QTest::newRow("Ideas") << Section::ideas << "ideasPage"
                               << "Let an idea be an idea." << false;
        QTest::newRow("Projects") << Section::projects << "projectsPage"
                                  << "Follow the thread." << false;
        // History reuses the day page and its picker.
        QTest::newRow("History") << Section::history << "dayPage" << day << true;
        QTest::newRow("Archive") << Section::archive << "archivePage"
                                 << "Kept for another day." << false;
        QTest::newRow("Meet Kesu") << Section::guide << "guidePage"
                                   << "" << false;
    }

    void sections()
    {
        QFETCH(Section, section);
        QFETCH(QString, page);
        QFETCH(QString, title);
        QFETCH(bool, datePicker);
        // A journal that cannot be read, and a shortcut that is refused.
        WindowFixture f(true, {}, "{broken");
        // The journal text "{broken" cannot be parsed, so the store starts with an error.
        QVERIFY(f.store.error());
        // The fake hot-key registry refuses this combination, so registering the shortcut leaves
        // an error set.
        f.hotKeys.refusals.insert({2, 256}, 10);
        f.settings.setText(QStringLiteral("shortcutModifier"), QStringLiteral("Command"));
        f.settings.setText(QStringLiteral("shortcutKey"), QStringLiteral("D"));
        f.capture.registerShortcut();
        QVERIFY(f.capture.shortcutError());

        ContentView &window = f.make();
        showAt(window, 1150);
        window.state().setSection(section);
        // Lets the page switch and its header update before the checks.
        settle();
        QCOMPARE(window.page()->objectName(), page);
        auto *header = window.findChild<QWidget *>(QStringLiteral("pageHeader"));
        auto *actions = window.findChild<QWidget *>(QStringLiteral("actionRow"));
        // The header and the action row show together, and only when the section has a title.
        QCOMPARE(header->isVisible(), !title.isEmpty());
        QCOMPARE(actions->isVisible(), !title.isEmpty());
        if (!title.isEmpty())
            QCOMPARE(window.findChild<QLabel *>(QStringLiteral("headerTitle"))->text(), title);
        QCOMPARE(window.findChild<QDateEdit *>(QStringLiteral("datePicker"))->isVisible(), datePicker);
        // Both errors show on every section, in red, the store's selectable.
        auto *storeError = window.findChild<QLabel *>(QStringLiteral("storeError"));
        QVERIFY(storeError->isVisible());
        QVERIFY(storeError->text().startsWith(QStringLiteral("Could not load your journal.")));
        QVERIFY(storeError->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(storeError->palette().color(QPalette::WindowText), Palette::error());
        auto *shortcutError = window.findChild<QLabel *>(QStringLiteral("shortcutError"));
        QVERIFY(shortcutError->isVisible());
        QCOMPARE(shortcutError->text(), *f.capture.shortcutError());
    }

    // The window narrows the journal in one pass; it must agree with the
    // filters taken one after the other.
    void windowListsAgreeWithTheFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("query");
        // Nine rows. The filters "all", "" and a project are each paired with no query, an
        // upper-case query and a lone space.
        for (const char *filter : {"all", "", "project"})
            for (const char *query : {"", "SEED", " "})
                QTest::addRow("%s/%s", filter, query) << QString::fromLatin1(filter) << QString::fromLatin1(query);
    }

    void windowListsAgreeWithTheFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QString, query);
        WindowFixture f;
        const auto garden = f.store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        const DateStamp now = dateStampNow();
        // Twelve entries: six day offsets from now, today among them twice, each with one entry in
        // the project and one outside it.
        int n = 0;
        for (int day : {0, 0, -1, -3, -8, 2})
            for (bool inProject : {true, false}) {
                const int i = n++;
                // An "x" joins the text when i + 1 is a multiple of 3, so i = 2, 5, 8 and 11 give
                // "2 seedsx" and so on.
                const QString text =
                    QStringLiteral("%1 seeds%2").arg(i).arg((i + 1) % 3 ? QString() : QStringLiteral("x"));
                // An offset is in days of 86400 seconds; offset 2 lies in the future.
                f.store.add(text, Kind::note, now + day * 86400.0, inProject ? garden : std::nullopt);
            }
        // One entry is archived, so both sides must treat archived entries alike.
        QVERIFY(f.store.update(f.store.entries().first(), [](Entry &e) { e.archived = true; }));
        // The "project" row is resolved to the garden project's id text only now, since that id is
        // made at run time.
        if (filter == QLatin1String("project"))
            filter = uuidText(*garden);
        ContentView &window = f.make();
        window.state().setProject(filter);
        window.state().setQuery(query);
        const auto texts = [](const QList<Entry> &entries) {
            QStringList list;
            for (const Entry &e : entries)
                list << e.text;
            return list;
        };
        // The reference: filtered by project and query first, then narrowed to the day and to the
        // week from that result.
        const QList<Entry> filtered = EntryFilters::filtered(f.store.entries(), ProjectFilter::fromText(filter), query);
        QCOMPARE(texts(window.state().filtered()), texts(filtered));
        QCOMPARE(texts(window.state().daily()), texts(EntryFilters::daily(filtered, window.state().date())));
        QCOMPARE(texts(window.state().week()), texts(EntryFilters::week(filtered, window.state().date())));
    }

    void searchKeepsFocusWhileThePageRefilters()
    {
        WindowFixture f;
        f.store.add(QStringLiteral("Water the garden"), Kind::note);
        f.store.add(QStringLiteral("Gather seeds"), Kind::note);
        f.store.add(QStringLiteral("Call Ann"), Kind::note);
        ContentView &window = f.make();
        showAt(window, 1150);
        window.activateWindow();
        // Three cards before typing; polled because the page builds after the show.
        QTRY_COMPARE(cardCount(window), 3);
        auto *search = window.findChild<QLineEdit *>(QStringLiteral("search"));
        search->setFocus();
        QTRY_VERIFY(search->hasFocus());
        QTest::keyClicks(search, QStringLiteral("GA"));
        // The query updates as the keys are typed.
        QCOMPARE(window.state().query(), QStringLiteral("GA"));
        // "GA" matches "Water the garden" and "Gather seeds" regardless of case.
        QTRY_COMPARE(cardCount(window), 2);
        QVERIFY(search->hasFocus());
        // Focus and the caret survive the refilter, so the field was not rebuilt or reset by it.
        QCOMPARE(search->cursorPosition(), 2);
        QTest::keyClick(search, Qt::Key_Home);
        QTest::keyClicks(search, QStringLiteral(" "));
        QTRY_COMPARE(cardCount(window), 1); // " GA": only "the garden"
        QVERIFY(search->hasFocus());
        // The caret sits just after the space typed at the start.
        QCOMPARE(search->cursorPosition(), 1);
    }

    // The selected item's highlight eases in and out; once the desktop asks
    // for reduced motion, also while the window is open, it changes at once.
    void navigationHighlightFollowsTheSection_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("animated") << false;
        QTest::newRow("the desktop asks for reduced motion") << true;
    }

    void navigationHighlightFollowsTheSection()
    {
        QFETCH(bool, reduced);
        testsupport::FakeMotionPreference desktop;
        // The app's reduce-motion setting now follows the fake desktop, which the row flips while
        // the window is open.
        followReduceMotion(desktop);
        WindowFixture f;
        // Marks the guide as seen, so the first show stays on Your day.
        f.settings.setFlag(QStringLiteral("hasSeenWelcome"), true);
        ContentView &window = f.make();
        showAt(window, 1150);
        QPushButton *day = navItem(&window, QStringLiteral("Your day"));
        QPushButton *week = navItem(&window, QStringLiteral("Your week"));
        // The selected item's highlight ends at 166, and every other item's at 0.
        QTRY_COMPARE(day->property("highlight").toInt(), 166);
        desktop.set(reduced);
        QCOMPARE(reduceMotion(), reduced);
        week->click();
        QTRY_COMPARE(week->property("selected").toBool(), true);
        if (reduced) {
            // With reduced motion the values are final right after the click, and no highlight
            // animation is created.
            QCOMPARE(week->property("highlight").toInt(), 166);
            QCOMPARE(day->property("highlight").toInt(), 0);
            QVERIFY(!week->findChild<QVariantAnimation *>(QStringLiteral("highlight")));
        } else {
            // When animated, the values reach their ends only over time, through an animation
            // child named "highlight".
            QTRY_COMPARE(week->property("highlight").toInt(), 166);
            QTRY_COMPARE(day->property("highlight").toInt(), 0);
            QVERIFY(week->findChild<QVariantAnimation *>(QStringLiteral("highlight")));
        }
        // Resets the global preference so later tests start animated.
        setReduceMotion(false);
    }

    void onlyThePickerAndYourDayMoveTheDay()
    {
        WindowFixture f;
        ContentView &window = f.make();
        showAt(window, 1150);
        // A day forty days back, far from today.
        const DateStamp past = dateStampNow() - 40 * 86400;
        window.state().setDate(past);
        // History and the other sections keep the chosen day instead of resetting it.
        navItem(&window, QStringLiteral("History"))->click();
        QCOMPARE(window.state().date(), past);
        for (const QString &title :
             {QStringLiteral("Your week"), QStringLiteral("Archive"), QStringLiteral("Meet Kesu")}) {
            navItem(&window, title)->click();
            QCOMPARE(window.state().date(), past);
        }
        // The guide's "Go to my day" keeps the day.
        QTRY_VERIFY(button(window.page(), QStringLiteral("Go to my day")));
        button(window.page(), QStringLiteral("Go to my day"))->click();
        QCOMPARE(window.state().section(), Section::day);
        QCOMPARE(window.state().date(), past);
        // Choosing "Your day" again brings back today.
        const DateStamp before = dateStampNow();
        navItem(&window, QStringLiteral("Your day"))->click();
        QVERIFY(window.state().date() >= before && window.state().date() <= dateStampNow());

        // The picker moves to the picked day, at the same time of day.
        QTRY_VERIFY(window.findChild<QDateEdit *>(QStringLiteral("datePicker"))->isVisible());
        auto *picker = window.findChild<QDateEdit *>(QStringLiteral("datePicker"));
        // Picking a date three days back keeps the hour of the current stamp.
        const QDateTime now = dateTimeFrom(window.state().date());
        picker->setDate(now.date().addDays(-3));
        QCOMPARE(dateTimeFrom(window.state().date()).date(), now.date().addDays(-3));
        QCOMPARE(dateTimeFrom(window.state().date()).time().hour(), now.time().hour());
    }

    void projectRowsSetTheFilter()
    {
        WindowFixture f;
        const auto garden = f.store.addProject(QStringLiteral("Garden"), 6, QStringLiteral("leaf"));
        const auto kitchen = f.store.addProject(QStringLiteral("Kitchen"), 1, QStringLiteral("hammer"));
        ContentView &window = f.make();
        showAt(window, 1150);
        // Lists the sidebar buttons drawn at DemiBold or heavier, which mark the selected project
        // filter.
        const auto semibold = [&] {
            QStringList names;
            for (auto *b : window.findChild<Sidebar *>()->findChildren<QPushButton *>())
                if (b->font().weight() >= QFont::DemiBold)
                    names << b->accessibleName();
            return names;
        };
        QCOMPARE(semibold(), QStringList{QStringLiteral("All projects")});
        QCOMPARE(projectRows(&window).size(), 2);
        // Row 0 is Garden, with its leaf symbol; row 1 is Kitchen.
        QCOMPARE(projectRows(&window).at(0)->property("symbolName").toString(), QStringLiteral("leaf"));

        navItem(&window, QStringLiteral("Your week"))->click();
        // A project row both sets the filter to its id and switches to the Projects section.
        projectRows(&window).at(1)->click();
        QCOMPARE(window.state().project(), uuidText(*kitchen));
        QCOMPARE(window.state().section(), Section::projects);
        QTRY_COMPARE(semibold(), QStringList{QStringLiteral("Kitchen")});
        QTRY_COMPARE(window.findChild<QLabel *>(QStringLiteral("headerSubtitle"))->text(), QStringLiteral("Kitchen"));

        navItem(&window, QStringLiteral("Your week"))->click();
        // Unsorted and All projects set the filter but leave the section on the week. The empty
        // filter stands for Unsorted, and "all" for every project.
        button(&window, QStringLiteral("Unsorted"))->click();
        QCOMPARE(window.state().project(), QString());
        QCOMPARE(window.state().section(), Section::week);
        QTRY_COMPARE(semibold(), QStringList{});
        button(&window, QStringLiteral("All projects"))->click();
        QCOMPARE(window.state().project(), QStringLiteral("all"));
        QCOMPARE(window.state().section(), Section::week);
        QTRY_COMPARE(semibold(), QStringList{QStringLiteral("All projects")});
        Q_UNUSED(garden);

        // "New project" and the row's menu item open the project sheet.
        button(&window, QStringLiteral("New project"))->click();
        // The sheet state is set on open and cleared when the editor is rejected.
        QVERIFY(window.sheets().newProject());
        openSheet(window, "kesu::ProjectEditor")->reject();
        QVERIFY(!window.sheets().newProject());
        QList<QAction *> rowMenu = projectRows(&window).at(0)->actions();
        QCOMPARE(rowMenu.size(), 1);
        // The doubled ampersand shows one literal & in the menu, since a single one would mark a
        // mnemonic.
        QCOMPARE(rowMenu.at(0)->text(), QStringLiteral("Edit project && shortcuts…"));
        rowMenu.at(0)->trigger();
        // The row's menu edits that row's project, here Garden.
        QCOMPARE(window.sheets().editingProject()->name, QStringLiteral("Garden"));
        openSheet(window, "kesu::ProjectEditor")->reject();
        QVERIFY(!window.sheets().editingProject());
    }

    void firstLaunchOpensTheGuideOnce()
    {
        // A settings file that outlives both fixtures, so the second launch reads what the first
        // saved.
        QTemporaryDir config;
        const QString path = config.filePath(QStringLiteral("settings.json"));
        {
            // The inner scope ends this fixture before the second one starts from the same path.
            WindowFixture f(false, path);
            ContentView &window = f.make();
            // The guide opens on show, not on construction, and the flag is stored at that point.
            QCOMPARE(window.state().section(), Section::day);
            showAt(window, 1150);
            QCOMPARE(window.state().section(), Section::guide);
            QCOMPARE(f.settings.flag(QStringLiteral("hasSeenWelcome")), std::optional(true));
            QTRY_COMPARE(window.page()->objectName(), QStringLiteral("guidePage"));
        }
        WindowFixture again(false, path);
        ContentView &window = again.make();
        showAt(window, 1150);
        // With the flag saved, a later launch stays on Your day.
        QCOMPARE(window.state().section(), Section::day);
    }

    void userTextIsLiteral()
    {
        WindowFixture f;
        // A name holding an ampersand and markup, to show that neither is interpreted.
        const auto rd = f.store.addProject(QStringLiteral("R&D <b>x</b>"), 2, QStringLiteral("leaf"));
        f.settings.setText(QStringLiteral("profileName"), QStringLiteral("  Ann \n"));
        ContentView &window = f.make();
        showAt(window, 1150);
        QPushButton *row = projectRows(&window).value(0);
        // The accessible name keeps the text raw, while the button label doubles the & so no
        // mnemonic is made.
        QCOMPARE(row->accessibleName(), QStringLiteral("R&D <b>x</b>"));
        QCOMPARE(row->text(), QStringLiteral("R&&D <b>x</b>"));
        window.state().setProject(uuidText(*rd));
        auto *subtitle = window.findChild<QLabel *>(QStringLiteral("headerSubtitle"));
        QTRY_COMPARE(subtitle->text(), QStringLiteral("R&D <b>x</b>"));
        // Plain text format, so the markup is shown as typed.
        QCOMPARE(subtitle->textFormat(), Qt::PlainText);
        auto *profile = window.findChild<QWidget *>(QStringLiteral("profileName"));
        QVERIFY(profile->isVisible());
        // The profile is shown trimmed, as "Ann".
        QCOMPARE(profile->property("text").toString(), QStringLiteral("Ann"));

        // A name of only whitespace hides the profile and leaves a visible tagline.
        f.settings.setText(QStringLiteral("profileName"), QStringLiteral(" \n "));
        QTRY_VERIFY(!profile->isVisible());
        QVERIFY(visibleChild(window.findChild<Sidebar *>(), QString()));
        bool tagline = false;
        for (auto *label : window.findChild<Sidebar *>()->findChildren<QLabel *>())
            tagline |= label->isVisible() && label->text() == QStringLiteral("A quiet space for your work.");
        QVERIFY(tagline);
        // The stored value is left as typed; the trimming applies only to what is displayed.
        QCOMPARE(f.settings.text(QStringLiteral("profileName")), QStringLiteral(" \n "));

        // With showFox off only the word remains.
        QVERIFY(window.findChild<Sidebar *>()->findChild<QWidget *>(QStringLiteral("dogMark"))->isVisible());
        f.settings.setFlag(QStringLiteral("showFox"), false);
        QTRY_VERIFY(!window.findChild<Sidebar *>()->findChild<QWidget *>(QStringLiteral("dogMark"))->isVisible());
    }

    void sidebarControlsAreFocusableAndNamed()
    {
        WindowFixture f;
        f.store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        ContentView &window = f.make();
        showAt(window, 1150);
        auto *sidebar = window.findChild<Sidebar *>();
        // The navigation buttons must appear in this order, with their text as their accessible
        // name.
        const QStringList navigation = {"Your day", "Your week", "Fetch",   "Tasks",    "Ideas",
                                        "Projects", "History",   "Archive", "Meet Kesu"};
        QStringList shown;
        for (auto *b : sidebar->findChildren<QPushButton *>(QStringLiteral("nav")))
            shown << b->text();
        QCOMPARE(shown, navigation);
        for (auto *b : sidebar->findChildren<QAbstractButton *>()) {
            // A row of the section or project list is reached by the arrows
            // from its list's one Tab stop; every other control is a stop.
            auto *row = qobject_cast<SidebarRow *>(b);
            // Counts the Tab stops among the row's direct sibling rows; a row without a Tab stop
            // passes only if its list has exactly one and the row still takes click focus.
            int stops = 0;
            if (row)
                for (auto *other : row->parentWidget()->findChildren<SidebarRow *>(Qt::FindDirectChildrenOnly))
                    stops += (other->focusPolicy() & Qt::TabFocus) ? 1 : 0;
            QVERIFY2((b->focusPolicy() & Qt::TabFocus) || (row && stops == 1 && (b->focusPolicy() & Qt::ClickFocus)),
                     qPrintable(b->accessibleName()));
            QVERIFY(!b->accessibleName().isEmpty());
            // No sidebar button or action carries a shortcut of its own.
            QVERIFY2(b->shortcut().isEmpty(), qPrintable(b->accessibleName()));
            if (b->objectName() == QLatin1String("nav"))
                QCOMPARE(b->accessibleName(), b->text());
        }
        for (auto *a : sidebar->findChildren<QAction *>())
            QVERIFY(a->shortcut().isEmpty());
        auto *menu = sidebar->findChild<QToolButton *>(QStringLiteral("journalMenu"));
        QCOMPARE(menu->accessibleName(), QStringLiteral("Journal & settings"));
        QStringList items;
        for (QAction *a : menu->menu()->actions())
            items << a->text();
        // The journal menu holds exactly these three items, in this order.
        QCOMPARE(items, (QStringList{"Export backup…", "Import backup…", "Settings…"}));
        QSignalSpy settings(&window, &ContentView::settingsRequested);
        // Settings… emits settingsRequested once.
        menu->menu()->actions().at(2)->trigger();
        QCOMPARE(settings.count(), 1);
        // Export asks for a place; cancelling writes nothing and shows nothing.
        menu->menu()->actions().at(0)->trigger();
        // The fake panel was asked with the proposed name; with no answer set it is cancelled and
        // nothing is written.
        QCOMPARE(f.files.lastProposedName, QStringLiteral("Kesu-backup"));
        QVERIFY(!f.store.error());
    }

    void archivePageListsArchivedEntriesLatestFirst()
    {
        WindowFixture f;
        const auto garden = f.store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        // Dates run from 100 to 400; "live" stays unarchived and must not appear.
        f.store.add(QStringLiteral("old"), Kind::note, 100, garden);
        f.store.add(QStringLiteral("new"), Kind::note, 300, garden);
        f.store.add(QStringLiteral("loose"), Kind::note, 200);
        f.store.add(QStringLiteral("live"), Kind::note, 400, garden);
        for (const QString &text : {QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("loose")})
            QVERIFY(f.store.update(entryWithText(f.store, text), [](Entry &e) { e.archived = true; }));
        ContentView &window = f.make();
        showAt(window, 1150);
        window.state().setSection(Section::archive);
        const auto shown = [&] {
            QStringList texts;
            for (auto *card : window.page()->findChildren<QWidget *>(QStringLiteral("entryCard")))
                texts << cardText(card);
            return texts;
        };
        // Latest first by date: new at 300, loose at 200, old at 100.
        QTRY_COMPARE(shown(), (QStringList{"new", "loose", "old"}));
        window.state().setProject(uuidText(*garden));
        // The garden filter drops loose, which has no project.
        QTRY_COMPARE(shown(), (QStringList{"new", "old"}));
        window.state().setQuery(QStringLiteral("nothing like it"));
        QTRY_COMPARE(shown(), QStringList{});
        // With nothing left, the page shows its empty text.
        auto *empty = window.page()->findChild<QLabel *>(QStringLiteral("emptyText"));
        QVERIFY(empty);
        QCOMPARE(empty->text(), QStringLiteral("Nothing tucked away yet."));
    }

    void longListingsGrowAsTheyScroll()
    {
        WindowFixture f;
        // Entry i is dated i, so entry 299 is the newest.
        for (int i = 0; i < 300; ++i)
            f.store.add(QStringLiteral("entry %1").arg(i), Kind::note, i);
        QList<Entry> all = f.store.entries();
        ContentView &window = f.make();
        // Built directly from the list, outside any page, and deleted by the test before the
        // window is shown.
        auto *listing = new EntryListing(window, all, QString(), nullptr);
        QCOMPARE(listing->totalCount(), 300);
        // Only the first batch of cards is built up front.
        QCOMPARE(listing->builtCount(), EntryListing::batch);
        // The newest first.
        QCOMPARE(cardText(listing->findChild<QWidget *>(QStringLiteral("entryCard"))), QStringLiteral("entry 299"));
        delete listing;

        // Every entry is archived, so the Archive page lists all 300.
        for (const Entry &e : all)
            f.store.update(e, [](Entry &x) { x.archived = true; });
        showAt(window, 1150);
        window.state().setSection(Section::archive);
        QTRY_VERIFY(window.page()->findChild<EntryListing *>());
        auto *shown = window.page()->findChild<EntryListing *>();
        QTRY_VERIFY(shown->builtCount() >= EntryListing::batch);
        // Only part is built: the listing grows as it scrolls, not all at once.
        QVERIFY(shown->builtCount() < 300);
        QScrollArea *scroll = window.findChild<QScrollArea *>(QStringLiteral("pageScroll"));
        QScrollBar *bar = scroll->verticalScrollBar();
        // A scroll range exists once the built cards overflow the view.
        QTRY_VERIFY(bar->maximum() > 0);
        // Whether cards fill the view, with no place left for a card not made.
        const auto covered = [&] {
            // The visible band is taken in the listing's coordinates and clamped to its own
            // height.
            QWidget *viewport = scroll->viewport();
            const int top = std::max(0, shown->mapFrom(viewport, QPoint(0, 0)).y());
            const int bottom = std::min(shown->height(), shown->mapFrom(viewport, QPoint(0, viewport->height())).y());
            int reached = top;
            // Walks the cards down from the top of the band. A card ending above what is covered
            // is skipped, and one starting more than 14 px below it marks a gap. With reached at
            // 100, a card at y 110 that is 80 high covers to 190; a next card at 210 would stop
            // the walk.
            for (const EntryCard *card : shown->cards()) {
                if (card->y() + card->height() <= reached)
                    continue;
                if (card->y() > reached + 14)
                    break;
                reached = card->y() + card->height();
            }
            // Covered when the cards reach the band's bottom.
            return reached >= bottom;
        };
        // Straight to the end: the last cards are made there, and only they.
        settleLayouts();
        // The layouts are settled first, so the maximum is final before the jump to it.
        bar->setValue(bar->maximum());
        // The oldest card, entry 0, is made at the end without building everything in between.
        QTRY_COMPARE(cardText(shown->cards().last()), QStringLiteral("entry 0"));
        settle();
        // The scroll position stays at the end while cards are added around it.
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(covered());
        QVERIFY(shown->builtCount() < 300);
        // From the top, page by page, as a reader goes: the cards come as
        // the view nears them, none missing on the way.
        bar->setValue(0);
        // Paging down one page at a time, each position must be covered before the next step.
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            QTRY_VERIFY2(covered(), qPrintable(QStringLiteral("a gap at %1").arg(bar->value())));
        }
        // By the end every card has been made.
        QTRY_COMPARE(shown->builtCount(), 300);
    }
};

QTEST_MAIN(TestContentView)
#include "test_contentview.moc"
