// Walks the window from the keyboard alone, as a keyboard or screen-reader
// user does: every sheet confirmed and cancelled, every menu action taken.
// After each step the focus is on a control a screen reader can name, in
// full inside the window, and what happened without a sign on screen was
// announced.
#include "fetch/fetchrecords.h"
#include "journal/taskboards.h"
#include "journal/uuidtext.h"
#include "testsupport/accessibilityevents.h"
#include "testsupport/fakecredentialstore.h"
#include "testsupport/tempfolder.h"
#include "ui/look.h"
#include "windowfixture.h"

#include <optional>
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QtTest>

using namespace kesu;
using testsupport::AccessibleEventSpy;
using testsupport::WindowFixture;

namespace {

// Returns the accessible name, or an empty string for a null object or one without an accessible
// interface.
QString nameOf(QObject *object)
{
    QAccessibleInterface *iface = object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Renders a widget as its class name plus its accessible name in quotes, and a null widget as
// "nothing", for failure messages.
QString describe(QWidget *w)
{
    if (!w)
        return QStringLiteral("nothing");
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), nameOf(w));
}

void settle()
{
    // Three rounds let one round's deferred deletions post further events, such as focus moving
    // off a closed sheet, and have those handled in the next.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Where keys go now: an open menu, else the focused control.
QWidget *keyTarget()
{
    // An open menu takes the keys while the focus widget still names the control that opened it,
    // so the popup is preferred.
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::focusWidget();
}

// QVERIFY2 here returns only from this helper; callers check QTest::currentTestFailed() to stop
// their own work.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = keyTarget();
    QVERIFY2(target, "no widget takes keys");
    QTest::keyClick(target, key, modifiers);
    settle();
}

void type(const QString &text)
{
    // The target is looked up again for each character, in case the keys move to another widget
    // while typing.
    for (const QChar c : text) {
        QWidget *target = keyTarget();
        QVERIFY(target);
        // Each character is sent as an unknown key carrying only its text, so the target receives
        // the character itself rather than a mapped key.
        QTest::sendKeyEvent(QTest::KeyAction::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    settle();
}

// Tabs forward to the control of that name in the active window.
void tabTo(const QString &name)
{
    // The name is checked before each Tab, so a control that already has the focus is found
    // without moving; 400 Tabs bound the search.
    for (int i = 0; i < 400; ++i) {
        // Names may go on with what they act on ("Dismiss “…”").
        if (nameOf(QApplication::focusWidget()).startsWith(name))
            return;
        press(Qt::Key_Tab);
        if (QTest::currentTestFailed())
            return;
    }
    QFAIL(qPrintable(QStringLiteral("Tab never reached \"%1\"").arg(name)));
}

// Tabs forward into the list of that object name in the active window.
void tabToList(const QString &list)
{
    // Matches when the focused control or any of its ancestors carries the list's object name, so
    // any row inside the list counts.
    for (int i = 0; i < 400; ++i) {
        QWidget *focus = QApplication::focusWidget();
        for (QWidget *w = focus; w; w = w->parentWidget())
            if (w->objectName() == list)
                return;
        // A failure inside press ends the search at once instead of pressing on.
        press(Qt::Key_Tab);
        if (QTest::currentTestFailed())
            return;
    }
    QFAIL(qPrintable(QStringLiteral("Tab never reached the list \"%1\"").arg(list)));
}

// The open menu, once it shows; null when none does.
QMenu *openMenu()
{
    QMenu *menu = nullptr;
    // Waits with qWaitFor's default timeout for a visible menu to become the active popup.
    const bool shown = QTest::qWaitFor([&menu] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    });
    return shown ? menu : nullptr;
}

// Returns an empty string for a null action, so comparisons with an item name fail instead of
// crashing.
QString itemText(QAction *action)
{
    if (!action)
        return {};
    // As Qt reads a menu item: "&&" is an ampersand, a lone "&" marks the key.
    return QString(action->text())
        .replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// In the open menu, which started on its first item, Down to the item and Return.
void choose(const QString &item)
{
    // Before moving, the menu must start on its first visible, enabled item that is not a
    // separator, as a menu opened from the keyboard should.
    QMenu *menu = openMenu();
    QVERIFY2(menu, "no menu opened");
    QTRY_VERIFY2(menu->activeAction(), "the menu opened from the keyboard starts on no item");
    QAction *first = nullptr;
    for (QAction *action : menu->actions())
        if (!first && action->isVisible() && action->isEnabled() && !action->isSeparator())
            first = action;
    QCOMPARE(itemText(menu->activeAction()), itemText(first));
    // Down is pressed at most 20 times; the comparison after the loop fails if the item was never
    // reached.
    for (int i = 0; i < 20 && itemText(menu->activeAction()) != item; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    QCOMPARE(itemText(menu->activeAction()), item);
    // An item that opens a submenu is entered with Right, and the caller then drives the submenu
    // itself, so no settle happens here.
    if (menu->activeAction()->menu()) {
        QTest::keyClick(menu, Qt::Key_Right);
        return;
    }
    QTest::keyClick(menu, Qt::Key_Return);
    settle();
}

// The sheet that took the keys, once it has; null when none does.
QDialog *sheet()
{
    QDialog *shown = nullptr;
    // Any active dialog counts as the sheet; the wait gives up after qWaitFor's default timeout
    // and yields null.
    const bool took = QTest::qWaitFor([&shown] {
        shown = qobject_cast<QDialog *>(QApplication::activeWindow());
        return shown != nullptr;
    });
    return took ? shown : nullptr;
}

// Off the sheet, back in the window, with nothing pending.
void backIn(QWidget *window)
{
    // The main window must be active again and no menu left open before the focus is judged.
    QTRY_VERIFY2(QApplication::activeWindow() == window, "the window never took the keys back");
    QTRY_VERIFY(!QApplication::activePopupWidget());
    settle();
}

// The fault of where the focus is, if any: none, no name, or not all of it
// inside the window and every area that shows it.
QString focusFault(QWidget *window)
{
    // Checks run from coarse to fine: any focus at all, the right window, a visible enabled
    // control with Tab focus and a non-blank accessible name, then full containment.
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("no focus");
    if (focus->window() != window)
        return QStringLiteral("focus in another window: ") + describe(focus);
    if (!focus->isVisible() || !focus->isEnabled() || !(focus->focusPolicy() & Qt::TabFocus) ||
        nameOf(focus).trimmed().isEmpty())
        return QStringLiteral("focus on no named control: ") + describe(focus);
    // Each ancestor up to and including the window must hold the whole control inside its own
    // rect; a control clipped by a scroll area's viewport fails here.
    for (QWidget *w = focus->parentWidget(); w; w = w->parentWidget()) {
        const QRect shown(focus->mapTo(w, QPoint()), focus->size());
        if (!w->rect().contains(shown))
            return QStringLiteral("focus not in sight: %1 at %2,%3 %4×%5 in %6")
                .arg(describe(focus))
                .arg(shown.x())
                .arg(shown.y())
                .arg(shown.width())
                .arg(shown.height())
                .arg(describe(w));
        // The walk stops at the window, so nothing above it is measured.
        if (w == window)
            break;
    }
    return {};
}

// The do/while wrapper makes the macro one statement; QVERIFY2 inside it returns from the test
// function that uses it, naming the step in the message.
#define CHECK_FOCUS(window, step)                                                                                    \
    do {                                                                                                             \
        const QString fault = focusFault(window);                                                                    \
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral(step) + QStringLiteral(": ") + fault));                   \
    } while (false)

FetchedIdea fetched(int n)
{
    FetchedIdea idea;
    // The number is zero-padded to 64 digits, so 3 becomes 63 zeros followed by 3, giving each
    // excerpt a distinct id of the same length.
    idea.id = QStringLiteral("%1").arg(n, 64, 10, QLatin1Char('0'));
    idea.source = QStringLiteral("chatgpt");
    idea.sourceURL = QStringLiteral("https://chatgpt.com/c/%1").arg(n);
    idea.title = QStringLiteral("Conversation %1").arg(n);
    idea.text = QStringLiteral("Excerpt %1 about the cold frame").arg(n);
    // Each later excerpt is captured one minute earlier, so excerpt 0 is the newest.
    idea.capturedAt = dateStampNow() - 60 * n;
    return idea;
}

// Collects only non-empty name changes on the object named "announcer", in the order they were
// seen.
QStringList announced(const AccessibleEventSpy &spy)
{
    QStringList texts;
    for (const auto &e : spy.of(QAccessible::NameChanged))
        if (e.object && e.object->objectName() == QLatin1String("announcer") && !e.name.isEmpty())
            texts.append(e.name);
    return texts;
}

} // namespace

class TestFocusWalkX11 : public QObject
{
    Q_OBJECT

    // The window at 720 × 540 over a journal with a project whose board
    // holds cards in two lists, an entry on today, and `excerpts` pending
    // fetched excerpts.
    struct Walk
    {
        // Members are built in declaration order: excerpts, then the fixture, then ok, which
        // writes the inbox file and the fetch settings before the Fetch service below is
        // constructed.
        explicit Walk(int excerpts)
            : excerpts(excerpts)
        {
            // Each step runs only while ok is still true, so the first failure skips the later
            // ones.
            ok = ok && f.store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"), {});
            project = f.store.projects().first().id;
            TaskBoards tasks(f.store);
            ok = ok && tasks.ensureTaskBoard(project);
            // The board's lists are read once; the tasks go into its first and third lists.
            const TaskBoard board = *tasks.taskBoard(project);
            for (int i = 0; i < 3; ++i) {
                ok = ok && tasks.addTask(project, board.columns.at(0).id, QStringLiteral("Sow beans %1").arg(i));
                ok = ok && tasks.addTask(project, board.columns.at(2).id, QStringLiteral("Check frame %1").arg(i));
            }
            ok = ok && f.store.add(QStringLiteral("Watered the seedlings"), Kind::note);
            // The window is built last, after the store, settings, credentials and Fetch service
            // it is given.
            window = std::make_unique<ContentView>(f.store, f.voice, f.capture, fetch, f.settings, f.files);
            window->resize(720, 540);
            window->show();
        }

        // Encodes `excerpts` numbered excerpts, 0 upward, into the inbox file's bytes.
        static QByteArray inbox(int excerpts)
        {
            QList<FetchedIdea> ideas;
            for (int i = 0; i < excerpts; ++i)
                ideas.append(fetched(i));
            return *encodeInbox(ideas);
        }

        // Declared first so the inbox written by ok's initializer uses the count already set.
        int excerpts;
        WindowFixture f;
        // What the Fetch service reads as it starts.
        bool ok = testsupport::writeAll(f.store.folder() + QStringLiteral("/fetched-ideas.json"), inbox(excerpts)) &&
                  (f.settings.setFlag(QStringLiteral("fetchEnabled"), true),
                   f.settings.setTexts(QStringLiteral("fetchSources"), {QStringLiteral("chatgpt")}), true);
        // Set from the store's first project, the one added in the constructor.
        QUuid project;
        kesu::FakeCredentialStore credentials;
        // Declared after ok, so the inbox file and the fetch settings are already written when it
        // is constructed.
        FetchService fetch{f.store, f.settings, credentials, false};
        // Declared last, so the window is destroyed before the Fetch service, credentials and
        // fixture it refers to.
        std::unique_ptr<ContentView> window;
    };

private Q_SLOTS:
    void initTestCase()
    {
        // The app's look is installed before any window exists, as it is for the running app.
        installLook(*qApp);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void walk_data()
    {
        // A journey names one keyboard path; the walk selects its steps by the words it contains.
        QTest::addColumn<QString>("journey");
        QTest::addColumn<QString>("heard"); // what is announced without a sign on screen; "" for nothing
        QTest::addColumn<QString>("lands"); // the name the focus lands on; "" for any named control
        // Removing a list moves its tasks to the first list, so the focus lands on that list's
        // actions button.
        QTest::newRow("remove a list") << "remove list" << "List removed; its tasks moved to To do"
                                       << "List actions for “To do”";
        QTest::newRow("keep removing a list") << "cancel remove list" << "" << "List actions for “In review”";
        QTest::newRow("rename a list") << "rename list" << "" << "";
        QTest::newRow("cancel renaming a list") << "cancel rename list" << "" << "List actions for “In review”";
        // A list or a card that moved is followed by the focus, and its new
        // place is said: the list it is in, and where among how many.
        QTest::newRow("move a list left") << "move list left" << "In review, 2 of 4" << "List actions for “In review”";
        QTest::newRow("move a list right") << "move list right" << "In review, 4 of 4"
                                           << "List actions for “In review”";
        QTest::newRow("add a list") << "add list" << "List added" << "List actions for “Later”";
        // Cancelling the add sheet brings the focus back to the button that opened it.
        QTest::newRow("cancel adding a list") << "cancel add list" << "" << "Add list";
        QTest::newRow("archive a card") << "archive card" << "Task archived" << "";
        QTest::newRow("move a card down") << "move card down" << "To do, 2 of 3" << "Sow beans 0";
        QTest::newRow("move a card to another list") << "move card to" << "Done, 1 of 1" << "Sow beans 0";
        QTest::newRow("edit a card") << "edit card" << "" << "";
        QTest::newRow("cancel editing a card") << "cancel edit card" << "" << "Sow beans 0";
        QTest::newRow("add a task") << "add task" << "" << "";
        // With one excerpt, keeping it leaves none, so any named control may take the focus.
        QTest::newRow("keep the only excerpt") << "keep 1" << "Kept in today's journal" << "";
        QTest::newRow("keep one of two excerpts") << "keep 2" << "Kept in today's journal" << "Review & keep";
        QTest::newRow("cancel keeping an excerpt") << "cancel keep" << "" << "Review & keep";
        QTest::newRow("dismiss the only excerpt") << "dismiss 1" << "Excerpt dismissed" << "";
        QTest::newRow("dismiss one of two excerpts") << "dismiss 2" << "Excerpt dismissed" << "Review & keep";
        QTest::newRow("create a project") << "create project" << "" << "Orchard";
        QTest::newRow("cancel creating a project") << "cancel create project" << "" << "New project";
        QTest::newRow("edit an entry") << "edit entry" << "Entry saved" << "";
        QTest::newRow("cancel editing an entry") << "cancel edit entry" << "" << "";
        QTest::newRow("archive an entry") << "archive entry" << "Entry archived" << "";
        QTest::newRow("next step of an entry") << "next step" << "Entry saved" << "More actions for “Then the beans”";
        QTest::newRow("journey of an entry") << "journey" << "" << "";
        QTest::newRow("move an entry to a project") << "entry to project" << "" << "";
        // The board opens on the card the entry became.
        QTest::newRow("a task from an entry") << "task from entry" << "Task created" << "Watered the seedlings";
        QTest::newRow("new entry") << "new entry" << "Entry saved" << "More actions for “Mulched the beds”";
        QTest::newRow("cancel a new entry") << "cancel new entry" << "" << "Catch a thought";
    }

    void walk()
    {
        QFETCH(QString, journey);
        QFETCH(QString, heard);
        QFETCH(QString, lands);
        // Keep, dismiss and cancel-keep journeys run on the Fetch page.
        const bool fetchJourney = journey.startsWith(QLatin1String("keep")) ||
                                  journey.startsWith(QLatin1String("dismiss")) || journey == QLatin1String("cancel keep");
        // Only journeys ending in " 1" start with a single pending excerpt; every other journey
        // starts with two.
        Walk w(journey.endsWith(QLatin1String(" 1")) ? 1 : 2);
        QVERIFY(w.ok);
        ContentView &window = *w.window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QTRY_VERIFY(window.isActiveWindow());
        settle();
        // The spy starts after the window has settled, so only events from the journey's steps are
        // counted.
        AccessibleEventSpy spy;
        // From the confirming key on, where the focus passes on its way.
        std::optional<qsizetype> saved;
        QString opener; // the sheet's opener, when the step leaves it in place

        // The list, card and add task journeys run on the project's task board; entry journeys
        // stay on the section the window opens on.
        const bool board = journey.contains(QLatin1String("list")) || journey.contains(QLatin1String("card")) ||
                           journey == QLatin1String("add task");
        // "new entry" and "cancel new entry" also contain "entry", but the branch for them comes
        // before the entry branch below.
        const bool entry = journey.contains(QLatin1String("entry")) || journey == QLatin1String("next step") ||
                           journey == QLatin1String("journey");
        if (board) {
            window.state().setProject(uuidText(w.project));
            window.state().setSection(Section::tasks);
        } else if (fetchJourney) {
            window.state().setSection(Section::fetch);
        }
        settle();
        // Every journey's Tab search starts from the navigation, so each one takes the same path
        // to its control.
        window.findChild<QWidget *>(QStringLiteral("nav"))->setFocus(Qt::TabFocusReason);
        settle();

        // Adding a list starts from its own button, so it is kept out of the branch that opens a
        // list's action menu.
        if (journey.contains(QLatin1String("list")) && journey != QLatin1String("add list") &&
            journey != QLatin1String("cancel add list")) {
            tabTo(QStringLiteral("List actions for “In review”"));
            // Space on the list actions button opens its menu, which choose then drives.
            press(Qt::Key_Space);
            if (journey == QLatin1String("remove list") || journey == QLatin1String("cancel remove list")) {
                choose(QStringLiteral("Remove list…"));
                QVERIFY(sheet());
                if (journey.startsWith(QLatin1String("cancel"))) {
                    press(Qt::Key_Escape);
                } else {
                    tabTo(QStringLiteral("Move tasks & remove list"));
                    press(Qt::Key_Space);
                }
            } else if (journey.endsWith(QLatin1String("rename list"))) {
                choose(QStringLiteral("Rename & settings…"));
                QVERIFY(sheet());
                if (journey.startsWith(QLatin1String("cancel"))) {
                    press(Qt::Key_Escape);
                } else {
                    type(QStringLiteral(" again"));
                    press(Qt::Key_Return);
                }
            } else {
                choose(journey.endsWith(QLatin1String("left")) ? QStringLiteral("Move list left")
                                                               : QStringLiteral("Move list right"));
            }
        } else if (journey.endsWith(QLatin1String("add list"))) {
            tabTo(QStringLiteral("Add list"));
            press(Qt::Key_Space);
            QVERIFY(sheet());
            if (journey.startsWith(QLatin1String("cancel"))) {
                press(Qt::Key_Escape);
            } else {
                type(QStringLiteral("Later"));
                // The index is taken just before the confirming key, so only focus moves caused by
                // confirming are checked later.
                saved = spy.events.size();
                press(Qt::Key_Return);
            }
        } else if (journey.contains(QLatin1String("card"))) {
            tabTo(QStringLiteral("Sow beans 0"));
            // The menu key opens the card's own actions menu.
            press(Qt::Key_Menu);
            if (journey == QLatin1String("archive card")) {
                choose(QStringLiteral("Archive"));
            } else if (journey == QLatin1String("move card down")) {
                choose(QStringLiteral("Move down"));
            } else if (journey == QLatin1String("move card to")) {
                choose(QStringLiteral("Move to"));
                QMenu *sub = nullptr;
                // The submenu opened by choose must be the active popup with an item selected
                // before it is stepped through.
                QTRY_VERIFY((sub = qobject_cast<QMenu *>(QApplication::activePopupWidget())) && sub->activeAction());
                while (itemText(sub->activeAction()) != QLatin1String("Done"))
                    QTest::keyClick(sub, Qt::Key_Down);
                QTest::keyClick(sub, Qt::Key_Return);
                settle();
            } else {
                choose(QStringLiteral("Edit task…"));
                QVERIFY(sheet());
                if (journey.startsWith(QLatin1String("cancel"))) {
                    press(Qt::Key_Escape);
                } else {
                    type(QStringLiteral(" now"));
                    press(Qt::Key_Return);
                }
            }
        } else if (journey == QLatin1String("add task")) {
            tabTo(QStringLiteral("Add task to “In progress”"));
            press(Qt::Key_Space);
            QVERIFY(sheet());
            type(QStringLiteral("Stake the peas"));
            press(Qt::Key_Return);
        } else if (fetchJourney) {
            const bool dismissing = journey.startsWith(QLatin1String("dismiss"));
            // Dismissing has no sheet; Space on the Dismiss button acts at once.
            tabTo(dismissing ? QStringLiteral("Dismiss") : QStringLiteral("Review & keep"));
            press(Qt::Key_Space);
            if (!dismissing) {
                QVERIFY(sheet());
                if (journey.startsWith(QLatin1String("cancel"))) {
                    press(Qt::Key_Escape);
                } else {
                    tabTo(QStringLiteral("Keep in today's journal"));
                    saved = spy.events.size();
                    press(Qt::Key_Space);
                }
            }
        } else if (journey.endsWith(QLatin1String("create project"))) {
            // "New project" ends the sidebar's list of projects: Tab reaches
            // the list, End its last row.
            tabToList(QStringLiteral("projectRows"));
            // End moves to the list's last row; the check below confirms that row is New project.
            press(Qt::Key_End);
            QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("New project"));
            press(Qt::Key_Space);
            QVERIFY(sheet());
            if (journey.startsWith(QLatin1String("cancel"))) {
                press(Qt::Key_Escape);
            } else {
                type(QStringLiteral("Orchard"));
                saved = spy.events.size();
                // After saving, the focus passes back through the New project button before
                // reaching the new project, so that name is left out of the passed focus list.
                opener = QStringLiteral("New project");
                press(Qt::Key_Return);
            }
        } else if (journey.endsWith(QLatin1String("new entry"))) {
            tabTo(QStringLiteral("Catch a thought"));
            press(Qt::Key_Space);
            QVERIFY(sheet());
            if (journey.startsWith(QLatin1String("cancel"))) {
                press(Qt::Key_Escape);
            } else {
                type(QStringLiteral("Mulched the beds"));
                saved = spy.events.size();
                // Compose sheets are confirmed with Ctrl+Return rather than plain Return.
                press(Qt::Key_Return, Qt::ControlModifier);
            }
        } else if (entry) {
            tabTo(QStringLiteral("More actions for “Watered the seedlings”"));
            press(Qt::Key_Space);
            if (journey.endsWith(QLatin1String("edit entry"))) {
                choose(QStringLiteral("Edit…"));
                QVERIFY(sheet());
                if (journey.startsWith(QLatin1String("cancel"))) {
                    press(Qt::Key_Escape);
                } else {
                    type(QStringLiteral(" again"));
                    press(Qt::Key_Return, Qt::ControlModifier);
                }
            } else if (journey == QLatin1String("archive entry")) {
                choose(QStringLiteral("Archive"));
            } else if (journey == QLatin1String("next step")) {
                choose(QStringLiteral("Add next step…"));
                QVERIFY(sheet());
                type(QStringLiteral("Then the beans"));
                saved = spy.events.size();
                press(Qt::Key_Return, Qt::ControlModifier);
            } else if (journey == QLatin1String("task from entry")) {
                // The first item of the project submenu must already be the single project,
                // Garden, so Return takes it without moving.
                choose(QStringLiteral("Create task in project"));
                QMenu *sub = nullptr;
                QTRY_VERIFY((sub = qobject_cast<QMenu *>(QApplication::activePopupWidget())) && sub->activeAction());
                QCOMPARE(itemText(sub->activeAction()), QStringLiteral("Garden"));
                saved = spy.events.size();
                // The menu closing hands the keys back to its button first.
                opener = QStringLiteral("More actions for “Watered the seedlings”");
                QTest::keyClick(sub, Qt::Key_Return);
                settle();
            } else if (journey == QLatin1String("journey")) {
                choose(QStringLiteral("View idea's journey…"));
                QVERIFY(sheet());
                press(Qt::Key_Escape);
            } else {
                choose(QStringLiteral("Move to project"));
                QMenu *sub = nullptr;
                QTRY_VERIFY((sub = qobject_cast<QMenu *>(QApplication::activePopupWidget())) && sub->activeAction());
                while (itemText(sub->activeAction()) != QLatin1String("Garden"))
                    QTest::keyClick(sub, Qt::Key_Down);
                QTest::keyClick(sub, Qt::Key_Return);
                settle();
            }
        }
        // Helper failures only return from the helpers, so the journey stops here before judging a
        // half-done state.
        if (QTest::currentTestFailed())
            return;
        backIn(&window);
        CHECK_FOCUS(&window, "after the step");
        // An empty expected name accepts any named control, which CHECK_FOCUS has already
        // required.
        if (!lands.isEmpty())
            QVERIFY2(nameOf(QApplication::focusWidget()).startsWith(lands),
                     qPrintable(describe(QApplication::focusWidget())));
        // Exactly the expected announcement is heard once, or nothing is announced at all.
        QCOMPARE(announced(spy), heard.isEmpty() ? QStringList() : QStringList{heard});
        // Back from the sheet to its opener where it stays, then where the
        // step lands: nothing else is heard in between, nothing gone.
        if (saved) {
            // Focus events from the confirming key on, excluding the opener, must be exactly one,
            // naming where the focus now is: no intermediate stop is announced.
            QStringList passed;
            for (qsizetype i = *saved; i < spy.events.size(); ++i)
                if (spy.events.at(i).type == QAccessible::Focus)
                    passed.append(spy.events.at(i).name);
            if (!opener.isEmpty())
                passed.removeAll(opener);
            QVERIFY2(passed == QStringList{nameOf(QApplication::focusWidget())},
                     qPrintable(passed.join(QLatin1String(" / "))));
        }
    }
};

QTEST_MAIN(TestFocusWalkX11)
#include "test_focuswalk_x11.moc"
