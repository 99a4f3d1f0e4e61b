// The main window and its sheets as a screen reader meets them: every control
// it can reach has a name that says what it does, and every choice's
// accessible actions do what a click does.
#include "journal/uuidtext.h"
#include "pagetesthelpers.h"
#include "testsupport/accessibility.h"
#include "testsupport/accessibilityevents.h"
#include "testsupport/listfields.h"
#include "ui/segmentedpicker.h"
#include "ui/symbolwidgets.h"
#include "window/cards/entrycard.h"
#include "window/sheets/projecteditor.h"
#include "window/shell/sidebar.h"
#include "windowjournal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QtTest>

using namespace kesu;
using namespace testsupport;

namespace {

// The card predicate handed to verifyNamesAndChoices: entry cards are recognised by type, project
// cards by object name.
bool isCard(QWidget *w)
{
    return qobject_cast<EntryCard *>(w) || w->objectName() == QLatin1String("projectCard");
}

// Returns the first visible dialog under the window, or null when no sheet is showing; hidden
// dialogs still parented to the window are passed over.
QDialog *shownSheet(QWidget *window)
{
    for (auto *d : window->findChildren<QDialog *>())
        if (d->isVisible())
            return d;
    return nullptr;
}

// Finds a button by its accessible name, the text a screen reader announces, rather than by object
// name. Only visible buttons count. Returns null when none matches, so callers check the result.
QAbstractButton *control(QWidget *root, const QString &name)
{
    for (auto *b : root->findChildren<QAbstractButton *>())
        if (b->isVisible() && accessibleOf(b)->text(QAccessible::Name) == name)
            return b;
    return nullptr;
}

void act(QWidget *root, const QString &name, const QString &action)
{
    // Held in a QPointer because the action may close a sheet and delete the button. The wait
    // below then ends on the null pointer instead of reading freed memory.
    QPointer<QAbstractButton> b = control(root, name);
    QVERIFY2(b, qPrintable(name));
    QAccessibleActionInterface *actions = accessibleOf(b)->actionInterface();
    // The action must be among those offered, so a control lacking it fails here rather than
    // silently doing nothing.
    QVERIFY(actions->actionNames().contains(action));
    actions->doAction(action);
    // A press is a click animated on a timer; the click may close the sheet.
    QTRY_VERIFY(!b || !b->isDown());
    settleEvents();
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One row per section, plus the projects section narrowed to a single project.
    void sections_data()
    {
        QTest::addColumn<Section>("section");
        QTest::addColumn<bool>("oneProject");
        for (const Section section : allSections())
            QTest::newRow(qPrintable(sectionTitle(section))) << section << false;
        QTest::newRow("one project's story") << Section::projects << true;
    }

    void sections()
    {
        QFETCH(Section, section);
        QFETCH(bool, oneProject);
        WindowJournal j;
        QVERIFY(j.written);
        ContentView &window = j.make();
        // The section is set before settling; the comparison after settling confirms the state
        // kept it.
        window.state().setSection(section);
        if (oneProject)
            window.state().setProject(uuidText(j.project));
        pages::settle();
        QCOMPARE(window.state().section(), section);

        // A lambda rather than a value, so the helper can read j.bound() again whenever it needs
        // the journal's current state.
        verifyNamesAndChoices(
            &window, [&j] { return j.bound(); }, isCard);
        verifyRoles(&window);
    }

    // A task's tick is a check box, checked when the task is done, whichever
    // way it is used; every other card shows its type as a named picture.
    void tickIsACheckBox_data()
    {
        // Both ways a tick gets used: a mouse click, and the toggle action a screen reader runs.
        QTest::addColumn<QString>("how");
        QTest::newRow("click") << "click";
        QTest::newRow("toggle action") << QAccessibleActionInterface::toggleAction();
    }

    void tickIsACheckBox()
    {
        QFETCH(QString, how);
        WindowJournal j;
        ContentView &window = j.make();
        pages::settle();
        // The name holds the entry text in curly quotes and changes from "done" to "not done" once
        // the task is done, so the ticked control is found again by the second name.
        const QString open = QStringLiteral("Mark “Water the beds” done");
        const QString done = QStringLiteral("Mark “Water the beds” not done");
        QAbstractButton *tick = control(window.page(), open);
        QVERIFY(tick);
        QCOMPARE(accessibleOf(tick)->role(), QAccessible::CheckBox);
        QVERIFY(accessibleOf(tick)->state().checkable);
        QVERIFY(!accessibleOf(tick)->state().checked);

        // Started before the tick, so the StateChanged event that carries the checked flag is
        // recorded.
        AccessibleEventSpy spy;
        if (how == QLatin1String("click"))
            tick->click();
        else
            act(window.page(), open, how);
        pages::settle();
        QVERIFY(j.entryWith(beds).completed);
        QAbstractButton *ticked = control(window.page(), done);
        QVERIFY(ticked);
        QVERIFY(accessibleOf(ticked)->state().checked);
        const auto changes = spy.of(QAccessible::StateChanged);
        QVERIFY(std::any_of(changes.begin(), changes.end(),
                            [&](const auto &e) { return e.object == ticked && e.changed.checked; }));

        // The idea beside it shows its type as a picture, not as a button.
        for (auto *card : window.page()->findChildren<EntryCard *>()) {
            if (card->entry().text != QLatin1String("A greenhouse of glass"))
                continue;
            QVERIFY(card->iconButton()->isHidden());
            QAccessibleInterface *picture = accessibleOf(card->typeIcon());
            QCOMPARE(picture->role(), QAccessible::Graphic);
            QCOMPARE(picture->text(QAccessible::Name), QStringLiteral("Idea"));
        }
    }

    // Each disclosure is heard as expanded or collapsed and says when that
    // changes, as a screen reader presses it.
    void disclosures_data()
    {
        // Three disclosures on three pages, each found by its object name.
        QTest::addColumn<Section>("section");
        QTest::addColumn<QString>("toggle");
        QTest::newRow("guide section") << Section::guide << "sectionToggle";
        QTest::newRow("earlier fetches") << Section::fetch << "earlierFetches";
        QTest::newRow("idea folder") << Section::ideas << "folderToggle";
    }

    void disclosures()
    {
        QFETCH(Section, section);
        QFETCH(QString, toggle);
        WindowJournal j;
        ContentView &window = j.make();
        window.state().setSection(section);
        pages::settle();
        // Returns the first visible button with the toggle's object name, or null when none is
        // visible.
        const auto find = [&]() -> QAbstractButton * {
            for (auto *b : window.page()->findChildren<QAbstractButton *>(toggle))
                if (b->isVisible())
                    return b;
            return nullptr;
        };
        QAbstractButton *button = find();
        QVERIFY(button);
        QAccessibleInterface *iface = accessibleOf(button);
        const QString name = iface->text(QAccessible::Name);
        QVERIFY(iface->state().expandable);
        const bool expanded = iface->state().expanded;
        // collapsed must always be the opposite of expanded, both before the press and after it.
        QCOMPARE(iface->state().collapsed, !expanded);

        AccessibleEventSpy spy;
        act(window.page(), name, QAccessibleActionInterface::pressAction());
        pages::settle();
        // Looked up again after the press rather than reusing the pointer, so the checks read
        // whichever button is visible now.
        button = find();
        QVERIFY(button);
        iface = accessibleOf(button);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->state().expanded, !expanded);
        QCOMPARE(iface->state().collapsed, expanded);
        const auto changes = spy.of(QAccessible::StateChanged);
        // A single StateChanged event for this name must carry both flags together, expanded and
        // collapsed.
        QVERIFY(std::any_of(changes.begin(), changes.end(), [&](const auto &e) {
            return e.name == name && e.changed.expanded && e.changed.collapsed;
        }));
        // A disclosure is heard opening, not being ticked.
        QVERIFY(std::none_of(changes.begin(), changes.end(),
                             [&](const auto &e) { return e.name == name && e.changed.checked; }));
        // Neither checkable nor announced as checked, so it cannot be taken for a check box.
        QVERIFY(!iface->state().checkable);
        verifyRoles(&window);
    }

    // A row of the sidebar's lists opens with Return or Enter as with Space,
    // and is heard chosen: its checked state changes, which Qt's Linux bridge
    // passes on. After Return or Enter, which Orca does not follow for a
    // radio button, the row also tells that a press ended.
    void sidebarRowsOpenWithReturnAndAreHeardChosen_data()
    {
        // row is the accessible name of the row to open. retold says whether a pressed-state
        // change is expected, which is true only for Return and Enter.
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("retold");
        QTest::newRow("section, Return") << "Your week" << int(Qt::Key_Return) << true;
        QTest::newRow("section, Enter") << "Your week" << int(Qt::Key_Enter) << true;
        QTest::newRow("section, Space") << "Your week" << int(Qt::Key_Space) << false;
        QTest::newRow("project, Return") << "Unsorted" << int(Qt::Key_Return) << true;
        QTest::newRow("project, Space") << "Unsorted" << int(Qt::Key_Space) << false;
    }

    void sidebarRowsOpenWithReturnAndAreHeardChosen()
    {
        QFETCH(QString, row);
        QFETCH(int, key);
        QFETCH(bool, retold);
        WindowJournal j;
        ContentView &window = j.make();
        // Shown active at 1150 by 800, so keyboard focus and key clicks reach the sidebar.
        pages::showActive(window, {1150, 800});
        pages::settle();
        const QList<SidebarRow *> rows = window.findChildren<SidebarRow *>();
        SidebarRow *target = nullptr;
        SidebarRow *before = nullptr;
        for (SidebarRow *r : rows) {
            if (r->accessibleName() == row)
                target = r;
            // Each row is a choice but the one that makes a project.
            QCOMPARE(accessibleOf(r)->role(), r->objectName() == QLatin1String("newProject")
                                                  ? QAccessible::Button
                                                  : QAccessible::RadioButton);
            // Before any key is pressed, each row's announced checked state must already match
            // isChosen.
            QCOMPARE(bool(accessibleOf(r)->state().checked), r->isChosen());
        }
        QVERIFY(target);
        // before is the chosen row among the target's direct siblings only, so a chosen row in the
        // other list does not count. It must exist and differ from the target, so a change of
        // choice can be seen.
        for (SidebarRow *r : target->parentWidget()->findChildren<SidebarRow *>(Qt::FindDirectChildrenOnly))
            if (r->isChosen())
                before = r;
        QVERIFY(before && before != target);

        target->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), target);
        AccessibleEventSpy spy;
        // Qt::Key_Enter is the keypad key, so it is sent with KeypadModifier, as a real keypad
        // press would be.
        QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        pages::settle();
        QVERIFY(target->isChosen());
        QVERIFY(!before->isChosen());
        QVERIFY(accessibleOf(target)->state().checked);
        QVERIFY(!accessibleOf(before)->state().checked);
        if (row == QLatin1String("Your week"))
            QCOMPARE(window.state().section(), Section::week);
        else
            QVERIFY(window.state().projectFilter().isUnsorted());
        // Opening the row must leave the keyboard focus on it.
        QCOMPARE(QApplication::focusWidget(), target);
        const auto changes = spy.of(QAccessible::StateChanged);
        // True when any recorded StateChanged event for the object has checked among its changed
        // flags. Both the new choice and the old one must be announced.
        const auto checkedChange = [&changes](QObject *object) {
            return std::any_of(changes.begin(), changes.end(),
                               [object](const auto &e) { return e.object == object && e.changed.checked; });
        };
        QVERIFY(checkedChange(target));
        QVERIFY(checkedChange(before));
        const bool pressEnded = std::any_of(changes.begin(), changes.end(),
                                            [target](const auto &e) { return e.object == target && e.changed.pressed; });
        // Space gives no pressed change; Return and Enter each give one.
        QCOMPARE(pressEnded, retold);
    }

    // Names follow the entry: a card given its edited entry names its controls anew.
    void cardNamesFollowTheEntry()
    {
        WindowJournal j;
        ContentView &window = j.make();
        pages::settle();
        QVERIFY(control(window.page(), QStringLiteral("Mark “Water the beds” done")));
        QVERIFY(control(window.page(), QStringLiteral("More actions for “Water the beds”")));
        // Only the store is changed. After settling, the card's controls must carry the new text
        // and none may keep the old name.
        QVERIFY(j.f.store.update(j.entryWith(beds), [](Entry &e) { e.text = QStringLiteral("Water the roses"); }));
        pages::settle();
        QVERIFY(control(window.page(), QStringLiteral("Mark “Water the roses” done")));
        QVERIFY(control(window.page(), QStringLiteral("More actions for “Water the roses”")));
        QVERIFY(!control(window.page(), QStringLiteral("More actions for “Water the beds”")));
    }

    void scrollAreasTakeNoFocus()
    {
        WindowJournal j;
        ContentView &window = j.make();
        // A scroll area may take focus only if it has an accessible name; on failure, the object
        // name identifies which area broke the rule.
        for (QScrollArea *area : window.findChildren<QScrollArea *>())
            QVERIFY2(area->focusPolicy() == Qt::NoFocus || !area->accessibleName().isEmpty(),
                     qPrintable(area->objectName()));
    }

    // A project row reached by Tab below the list's visible part scrolls into view.
    void projectRowScrollsIntoView()
    {
        WindowJournal j;
        // Thirty extra projects make the project list taller than its viewport, so the newProject
        // button starts outside it, as the first check confirms.
        for (int i = 0; i < 30; ++i)
            j.f.store.addProject(QStringLiteral("Project %1").arg(i), 0, QStringLiteral("leaf"));
        ContentView &window = j.make();
        auto *list = window.findChild<QScrollArea *>(QStringLiteral("projectList"));
        QVERIFY(list);
        QPushButton *create = window.findChild<QPushButton *>(QStringLiteral("newProject"));
        QVERIFY(create);
        // In sight means the button's centre, mapped into viewport coordinates, lies inside the
        // viewport's rect.
        QVERIFY(!list->viewport()->rect().contains(create->mapTo(list->viewport(), create->rect().center())));
        create->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->viewport()->rect().contains(create->mapTo(list->viewport(), create->rect().center())));
    }

    void sheets_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("title");
        // Each row pairs a sheet key for openSheet with the accessible name its dialog must carry.
        QTest::newRow("new thought") << "compose"
                                     << "Catch a thought.";
        QTest::newRow("edit entry") << "edit"
                                    << "Refine your thought.";
        QTest::newRow("next step") << "follow"
                                   << "Where did this idea lead?";
        QTest::newRow("journey") << "thread"
                                 << "An idea, taking shape.";
        QTest::newRow("new project") << "newProject"
                                     << "Make space for a project.";
        QTest::newRow("edit project") << "editProject"
                                      << "Your project, your words.";
        QTest::newRow("fetched excerpt") << "review"
                                         << "What should Kesu keep?";
    }

    void sheets()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, title);
        WindowJournal j;
        ContentView &window = j.make();
        j.openSheet(sheet);
        // openSheet checks with QtTest macros of its own, and a failing check there only returns
        // from that helper. Stopping here keeps the test from going on to look for a sheet that
        // never opened.
        if (QTest::currentTestFailed())
            return;
        QDialog *dialog = shownSheet(&window);
        QVERIFY(dialog);
        QCOMPARE(accessibleOf(dialog)->text(QAccessible::Name), title);

        auto *projectSheet = qobject_cast<ProjectEditor *>(dialog);
        // For the project sheet, the bound state is its colour number followed by its symbol;
        // every other sheet uses j.bound().
        verifyNamesAndChoices(
            dialog,
            [&] { return projectSheet ? QString::number(projectSheet->color()) + projectSheet->symbol() : j.bound(); },
            isCard);
        verifyRoles(dialog);
        verifyListFields(dialog);
    }

    // Escape from the sheet's first control closes each sheet and changes nothing.
    void escapeClosesEachSheet_data() { sheets_data(); }

    void escapeClosesEachSheet()
    {
        QFETCH(QString, sheet);
        WindowJournal j;
        ContentView &window = j.makeActive(QSize(1150, 800));
        if (QTest::currentTestFailed())
            return;
        // Copies taken before the sheet opens; after Escape, the store must equal them exactly.
        const QList<Entry> entries = j.f.store.entries();
        const QList<Project> projects = j.f.store.projects();
        j.openSheet(sheet);
        if (QTest::currentTestFailed())
            return;
        QPointer<QDialog> dialog = shownSheet(&window);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isActiveWindow());
        // Escape is sent to whichever control holds the focus, and that control must lie inside
        // the dialog, so the key goes through the sheet's own first control.
        QTRY_VERIFY(QApplication::focusWidget() && dialog->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Through the QPointer, a sheet deleted on close counts as closed as well as one that is
        // only hidden.
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QCOMPARE(j.f.store.entries(), entries);
        QCOMPARE(j.f.store.projects(), projects);
    }

    // The project sheet saves the colour and symbol chosen through the
    // accessibility tree, as a screen reader chooses them.
    void projectSheetSavesAccessibleChoices()
    {
        WindowJournal j;
        ContentView &window = j.make();
        window.sheets().createProject();
        pages::settle();
        QPointer<QDialog> dialog = shownSheet(&window);
        QVERIFY(dialog);
        // The name is typed with keys; the colour and symbol are then chosen only through
        // accessible actions.
        QTest::keyClicks(dialog->findChild<QWidget *>(QStringLiteral("name")), "Orchard");
        act(dialog, QStringLiteral("Plum colour"), QAccessibleActionInterface::toggleAction());
        act(dialog, QStringLiteral("Camera"), QAccessibleActionInterface::toggleAction());
        // Choosing Plum and Camera must leave Green and Leaf unchecked, so each group holds a
        // single choice.
        QCOMPARE(accessibleOf(control(dialog, QStringLiteral("Green colour")))->state().checked, false);
        QCOMPARE(accessibleOf(control(dialog, QStringLiteral("Leaf")))->state().checked, false);
        QCOMPARE(accessibleOf(control(dialog, QStringLiteral("Camera")))->role(), QAccessible::RadioButton);
        act(dialog, QStringLiteral("Create"), QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        // constLast is the project just created: Plum is expected to be saved as colour 3 and
        // Camera as "camera".
        const Project saved = j.f.store.projects().constLast();
        QCOMPARE(saved.name, QStringLiteral("Orchard"));
        QCOMPARE(saved.color, 3);
        QCOMPARE(saved.symbol, QStringLiteral("camera"));
    }

    // A keyboard user tabs twice round each page of a small window: every
    // stop is in sight, also the header's when the page was scrolled down
    // the round before, and each control is one stop.
    void tabStaysInSight_data()
    {
        QTest::addColumn<Section>("section");
        for (const Section section : allSections())
            QTest::newRow(qPrintable(sectionTitle(section))) << section;
    }

    void tabStaysInSight()
    {
        QFETCH(Section, section);
        WindowJournal j;
        // A 720 by 540 window is small enough that pages scroll. It is made active on the section
        // so Tab moves focus within it.
        ContentView &window = j.makeActive(QSize(720, 540), section);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(QApplication::focusWidget() && window.isAncestorOf(QApplication::focusWidget()));
        // tabFaults returns one line per fault. An empty list means every stop passed; otherwise
        // the joined lines become the failure message.
        const QStringList faults = tabFaults(&window);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A window made smaller brings the focused control back into sight.
    void aResizeKeepsTheFocusInSight()
    {
        WindowJournal j;
        ContentView &window = j.makeActive(QSize(1150, 800));
        if (QTest::currentTestFailed())
            return;
        // The last control of the page column, at its foot.
        QWidget *last = nullptr;
        // The last QPushButton found under actionRow is taken as the control at the foot of the
        // page column.
        for (auto *b : window.findChild<QWidget *>(QStringLiteral("actionRow"))->findChildren<QPushButton *>())
            last = b;
        QVERIFY(last);
        last->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(last->hasFocus());
        // It must be in sight at full size first, so the check after shrinking shows it is still,
        // or again, in sight.
        QTRY_VERIFY(inSightOfScrollAreas(last));
        window.resize(720, 540);
        QTRY_COMPARE(window.size(), QSize(720, 540));
        QTRY_VERIFY(inSightOfScrollAreas(last));
    }

    // The header's date field tells its date, not a number.
    void theDateFieldSaysItsDate()
    {
        WindowJournal j;
        ContentView &window = j.make();
        // A fixed date. Both expected strings come from the default QLocale, so the test holds
        // whatever the locale.
        window.state().setDate(pages::at("2026-06-12T12:00"));
        pages::settle();
        auto *field = window.findChild<QWidget *>(QStringLiteral("datePicker"));
        QVERIFY(field);
        QAccessibleInterface *iface = accessibleOf(field);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Date"));
        QCOMPARE(iface->text(QAccessible::Value), QLocale().toString(QDate(2026, 6, 12), QLocale::LongFormat));
        // With no value interface, the field is not read as a number. The Value text gives the
        // long form, while the text interface returns the short form.
        QVERIFY(!iface->valueInterface());
        QVERIFY(iface->textInterface());
        QCOMPARE(iface->textInterface()->text(0, iface->textInterface()->characterCount()),
                 QLocale().toString(QDate(2026, 6, 12), QLocale::ShortFormat));
    }

    // "Journal & settings" opens its menu for each action a screen reader
    // offers, as Space does.
    void theJournalMenuOpensByItsActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("press") << QAccessibleActionInterface::pressAction();
        QTest::newRow("show menu") << QAccessibleActionInterface::showMenuAction();
    }

    void theJournalMenuOpensByItsActions()
    {
        QFETCH(QString, action);
        WindowJournal j;
        ContentView &window = j.make();
        QAbstractButton *button = control(&window, QStringLiteral("Journal & settings"));
        QVERIFY(button);
        // The control was found by its name, and the test takes it to be a tool button with a menu
        // attached.
        auto *menu = static_cast<QToolButton *>(button)->menu();
        QVERIFY(menu);
        QAccessibleInterface *iface = accessibleOf(button);
        QVERIFY(iface->state().hasPopup);
        QAccessibleActionInterface *actions = iface->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(action));
        // The menu runs its own loop: it is looked at and closed from inside it.
        bool opened = false;
        connect(menu, &QMenu::aboutToShow, menu, [menu, &opened] {
            QMetaObject::invokeMethod(
                menu,
                [menu, &opened] {
                    opened = menu->isVisible();
                    menu->close();
                },
                Qt::QueuedConnection);
        });
        actions->doAction(action);
        QTRY_VERIFY(opened);
        QTRY_VERIFY(!menu->isVisible());
    }

    // The page area is named by the section it shows, also where two
    // sections share one page ("Your day" and "History").
    void pageAreaIsNamedByItsSection_data()
    {
        // Each path is a series of section titles visited in order; the first two rows cross
        // between "Your day" and "History" in both directions.
        QTest::addColumn<QStringList>("path");
        QTest::newRow("History, then Your day") << QStringList{"History", "Your day"};
        QTest::newRow("Your day, then History") << QStringList{"Your day", "History"};
        QTest::newRow("Week, History, Your day") << QStringList{"Your week", "History", "Your day"};
    }

    void pageAreaIsNamedByItsSection()
    {
        QFETCH(QStringList, path);
        WindowJournal j;
        ContentView &window = j.make();
        auto *area = window.findChild<QScrollArea *>(QStringLiteral("pageScroll"));
        QVERIFY(area);
        for (const QString &title : std::as_const(path)) {
            std::optional<Section> section;
            // Maps the title back to its section; a title that matches no section fails, with the
            // title printed.
            for (const Section s : allSections())
                if (sectionTitle(s) == title)
                    section = s;
            QVERIFY2(section, qPrintable(title));
            window.state().setSection(*section);
            pages::settle();
            // The area's accessible name must follow each switch, even when the page shown stays
            // the same.
            QCOMPARE(accessibleOf(area)->text(QAccessible::Name), title);
        }
    }

    // The search field says it has the focus before anything of its text:
    // a screen reader takes a caret or selection event of a field it does
    // not know as focused for the focus itself, and then says nothing.
    void searchFieldIsHeardFocusedFirst_data()
    {
        QTest::addColumn<Qt::FocusReason>("reason");
        QTest::newRow("Tab") << Qt::TabFocusReason;
        QTest::newRow("Shift+Tab") << Qt::BacktabFocusReason;
        QTest::newRow("a shortcut") << Qt::ShortcutFocusReason;
    }

    void searchFieldIsHeardFocusedFirst()
    {
        QFETCH(Qt::FocusReason, reason);
        WindowJournal j;
        ContentView &window = j.makeActive(QSize(1150, 800));
        auto *search = window.findChild<QLineEdit *>(QStringLiteral("search"));
        QVERIFY(search);
        search->setFocus(Qt::TabFocusReason);
        // The field is given text first, so caret and selection events can arise when the focus
        // comes back.
        QTest::keyClicks(search, QStringLiteral("beds"));
        QAbstractButton *away = control(&window, QStringLiteral("Catch a thought"));
        QVERIFY(away);
        // Focus moves away before the spy starts, so the spy records only the return to the field.
        away->setFocus(Qt::TabFocusReason);
        pages::settle();
        AccessibleEventSpy spy;
        search->setFocus(reason);
        QVERIFY(search->hasFocus());
        QStringList heard;
        // Event types are recorded as numbers, so a failure prints the order in which they were
        // heard.
        for (const auto &e : std::as_const(spy.events))
            if (e.object == search)
                heard.append(QString::number(int(e.type)));
        QVERIFY2(!heard.isEmpty() && heard.first() == QString::number(int(QAccessible::Focus)),
                 qPrintable(heard.join(QLatin1Char(' '))));
        // Reached from the keyboard, it still offers its text to type over.
        QTRY_COMPARE(search->selectedText(), QStringLiteral("beds"));
        // Exactly one Focus event: a repeated announcement of the same field would fail here.
        QCOMPARE(spy.of(QAccessible::Focus, search).size(), 1);
    }

    void guideLanguageFromTheAccessibilityTree()
    {
        WindowJournal j;
        ContentView &window = j.make();
        window.state().setSection(Section::guide);
        pages::settle();
        // The language choices are radio buttons named in their own language.
        QAbstractButton *suomi = control(&window, QStringLiteral("Suomi"));
        QVERIFY(suomi);
        QCOMPARE(accessibleOf(suomi)->role(), QAccessible::RadioButton);
        act(&window, QStringLiteral("Suomi"), QAccessibleActionInterface::toggleAction());
        // Toggling writes the setting at once: "fi" for Suomi, "en" for English.
        QCOMPARE(j.f.settings.text(QStringLiteral("guideLanguage"), QString()), QStringLiteral("fi"));
        // The controls are looked up again by name after each act, rather than reusing the suomi
        // pointer.
        QVERIFY(accessibleOf(control(&window, QStringLiteral("Suomi")))->state().checked);
        QVERIFY(!accessibleOf(control(&window, QStringLiteral("English")))->state().checked);
        act(&window, QStringLiteral("English"), QAccessibleActionInterface::toggleAction());
        QCOMPARE(j.f.settings.text(QStringLiteral("guideLanguage"), QString()), QStringLiteral("en"));
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
