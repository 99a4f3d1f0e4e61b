// Menus as a screen reader meets them through Qt's Linux bridge: a menu
// opening or closing leaves its window's activation alone (else the window
// is announced over the menu's first item, as if the menu had closed), the
// open menu is one of the application's windows, and an item that opens a
// submenu is heard as a menu, as is the open menu itself.
#include "testsupport/accessibilityevents.h"
#include "ui/menubutton.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>
#include <private/qspi_constant_mappings_p.h>
#include <private/qspiaccessiblebridge_p.h>

using namespace kesu;
using testsupport::AccessibleEventSpy;

namespace {

// A window whose button pops up a menu: "Edit…", "Move to" with two lists,
// a separator and "Archive".
struct Rig
{
    Rig()
    {
        auto *layout = new QVBoxLayout(&window);
        button = new QPushButton(QStringLiteral("Actions"), &window);
        button->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(button);
        menu = new QMenu(button);
        edit = menu->addAction(QStringLiteral("Edit…"));
        moveTo = menu->addMenu(QStringLiteral("Move to"));
        moveTo->addAction(QStringLiteral("To do"));
        moveTo->addAction(QStringLiteral("Done"));
        menu->addSeparator();
        menu->addAction(QStringLiteral("Archive"));
        QObject::connect(button, &QPushButton::clicked, button,
                         [this] { popUpMenu(menu, button, button->mapToGlobal(QPoint(0, button->height()))); });
        opensMenus(button);
    }

    bool showActive()
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        button->setFocus(Qt::TabFocusReason);
        return button->hasFocus();
    }

    QWidget window;
    QPushButton *button;
    QMenu *menu;
    QAction *edit;
    QMenu *moveTo;
};

// The window's active state changes the bridge was told of: each one goes
// out as the window being activated or deactivated.
int activations(const AccessibleEventSpy &spy, QWidget *window)
{
    int count = 0;
    for (const auto &e : spy.of(QAccessible::StateChanged, window))
        count += e.changed.active;
    return count;
}

bool listedByTheApplication(QObject *object)
{
    QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
    for (int i = 0; i < app->childCount(); ++i)
        if (app->child(i) && app->child(i)->object() == object)
            return true;
    return false;
}

} // namespace

class TestMenusX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The keys move into the menu and back out of it; the window stays the
    // active one throughout, and the bridge hears no change of it.
    void aMenuLeavesItsWindowActive_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("submenu");
        QTest::newRow("Menu key") << "Menu" << false;
        QTest::newRow("Shift+F10") << "Shift+F10" << false;
        QTest::newRow("Return, then a submenu") << "Return" << true;
    }

    void aMenuLeavesItsWindowActive()
    {
        QFETCH(QString, key);
        QFETCH(bool, submenu);
        Rig rig;
        QVERIFY(rig.showActive());
        AccessibleEventSpy spy;
        if (key == QLatin1String("Shift+F10"))
            QTest::keyClick(rig.button, Qt::Key_F10, Qt::ShiftModifier);
        else
            QTest::keyClick(rig.button, key == QLatin1String("Menu") ? Qt::Key_Menu : Qt::Key_Return);
        QTRY_VERIFY(rig.menu->isVisible() && rig.menu->activeAction() == rig.edit);
        // The popup has the keyboard once the window system says so.
        QTRY_COMPARE(QGuiApplication::focusWindow(), rig.menu->windowHandle());
        QMenu *deepest = rig.menu;
        if (submenu) {
            QTest::keyClick(rig.menu, Qt::Key_Down);
            QCOMPARE(rig.menu->activeAction(), rig.moveTo->menuAction());
            QTest::keyClick(rig.menu, Qt::Key_Right);
            QTRY_VERIFY(rig.moveTo->isVisible() && rig.moveTo->activeAction());
            deepest = rig.moveTo;
        }
        QCOMPARE(activations(spy, &rig.window), 0);
        for (QMenu *open = deepest; open; open = open == rig.moveTo ? rig.menu : nullptr) {
            QTest::keyClick(open, Qt::Key_Escape);
            QTRY_VERIFY(!open->isVisible());
        }
        QTRY_COMPARE(QGuiApplication::focusWindow(), rig.window.windowHandle());
        QCOMPARE(activations(spy, &rig.window), 0);
        QVERIFY(rig.window.isActiveWindow());
        QVERIFY(rig.button->hasFocus());
    }

    // The open menu is one of the application's windows, as the bridge lists
    // them, and hangs from the application; a submenu hangs from its item.
    void anOpenMenuIsAWindowOfTheApplication()
    {
        Rig rig;
        QVERIFY(rig.showActive());
        QVERIFY(!listedByTheApplication(rig.menu));
        QTest::keyClick(rig.button, Qt::Key_Menu);
        QTRY_VERIFY(rig.menu->isVisible() && rig.menu->activeAction());
        QVERIFY(listedByTheApplication(rig.menu));
        QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(rig.menu);
        QCOMPARE(menu->parent()->object(), qApp);
        QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
        QCOMPARE(menu->parent()->indexOfChild(menu) >= 0, true);
        QCOMPARE(app->child(app->indexOfChild(menu))->object(), rig.menu);

        QTest::keyClick(rig.menu, Qt::Key_Down);
        QTest::keyClick(rig.menu, Qt::Key_Right);
        QTRY_VERIFY(rig.moveTo->isVisible());
        QVERIFY(!listedByTheApplication(rig.moveTo));
        QAccessibleInterface *sub = QAccessible::queryAccessibleInterface(rig.moveTo);
        QCOMPARE(sub->parent()->object(), rig.moveTo->menuAction());
        QCOMPARE(sub->parent()->parent()->object(), rig.menu);

        QTest::keyClick(rig.moveTo, Qt::Key_Escape);
        QTest::keyClick(rig.menu, Qt::Key_Escape);
        QTRY_VERIFY(!rig.menu->isVisible());
        QVERIFY(!listedByTheApplication(rig.menu));
    }

    // An item that opens a submenu is heard as a menu ("Move to menu"), the
    // submenu its one child; the open menu is heard as a menu too, which is
    // what a screen reader says as the keys enter it.
    void anItemWithASubmenuIsHeardAsAMenu()
    {
        Rig rig;
        QVERIFY(rig.showActive());
        QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(rig.menu);
        QCOMPARE(menu->role(), QAccessible::PopupMenu);
        QStringList heard;
        for (int i = 0; i < menu->childCount(); ++i) {
            QAccessibleInterface *item = menu->child(i);
            QCOMPARE(menu->indexOfChild(item), i);
            heard.append(QStringLiteral("%1 %2").arg(item->text(QAccessible::Name)).arg(int(item->role())));
        }
        QCOMPARE(heard, (QStringList{QStringLiteral("Edit… %1").arg(int(QAccessible::MenuItem)),
                                     QStringLiteral("Move to %1").arg(int(QAccessible::PopupMenu)),
                                     QStringLiteral(" %1").arg(int(QAccessible::Separator)),
                                     QStringLiteral("Archive %1").arg(int(QAccessible::MenuItem))}));
        QAccessibleInterface *moveTo = menu->child(1);
        QCOMPARE(moveTo->childCount(), 1);
        QCOMPARE(moveTo->child(0)->object(), rig.moveTo);
        QCOMPARE(moveTo->child(0)->childCount(), 2);
        // Linux screen readers know a menu by the bridge's role "menu".
        QCOMPARE(int(QSpiAccessibleBridge::namesForRole(QAccessible::PopupMenu).spiRole()), int(ATSPI_ROLE_MENU));

        // Its actions open the submenu; a plain item's press triggers it.
        QTest::keyClick(rig.button, Qt::Key_Menu);
        QTRY_VERIFY(rig.menu->isVisible() && rig.menu->activeAction());
        QVERIFY(moveTo->actionInterface());
        QCOMPARE(moveTo->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::showMenuAction()});
        moveTo->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QTRY_VERIFY(rig.moveTo->isVisible());
        QTest::keyClick(rig.moveTo, Qt::Key_Escape);
        QTRY_VERIFY(!rig.moveTo->isVisible());
        QSignalSpy triggered(rig.edit, &QAction::triggered);
        menu->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(triggered.count(), 1);
        QTRY_VERIFY(!rig.menu->isVisible());
    }
};

QTEST_MAIN(TestMenusX11)
#include "test_menus_x11.moc"
