// The shared accessibility parts as a screen reader's bridge receives them:
// announcements, names that change only when they change, disclosures, list
// fields chosen through the accessibility interface.
#include "testsupport/accessibility.h"
#include "testsupport/accessibilityevents.h"
#include "ui/accessibility.h"
#include "ui/fieldname.h"
#include "ui/menubutton.h"
#include "ui/symbolwidgets.h"
#include "ui/widgets.h"

#include <QAccessibleTableInterface>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace kesu;
using namespace testsupport;

namespace {

// The texts the window's notification was given, in order.
QStringList announced(const AccessibleEventSpy &spy)
{
    QStringList texts;
    for (const auto &e : spy.of(QAccessible::NameChanged))
        if (e.objectName == QLatin1String("announcer") && !e.name.isEmpty())
            texts.append(e.name);
    return texts;
}

} // namespace

class TestAccessibleParts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each step sets the label's text (none for a hidden label) and expects
    // what a screen reader hears.
    void announcedLabel_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("heard");
        QTest::addColumn<QStringList>("inTree"); // the notifications left in the window at the end
        const QString none = QStringLiteral("<none>");
        QTest::newRow("an error appears") << QStringList{none, "Could not save."} << QStringList{"Could not save."}
                                          << QStringList{"Could not save."};
        QTest::newRow("the same error stays") << QStringList{"Could not save.", "Could not save."}
                                              << QStringList{"Could not save."} << QStringList{"Could not save."};
        QTest::newRow("another error") << QStringList{"Could not save.", "Disk full."}
                                       << QStringList{"Could not save.", "Disk full."} << QStringList{"Disk full."};
        QTest::newRow("cleared") << QStringList{"Could not save.", none} << QStringList{"Could not save."}
                                 << QStringList{};
        // Shown again after it went: news again, though the text is the same.
        QTest::newRow("back again") << QStringList{"Could not save.", none, "Could not save."}
                                    << QStringList{"Could not save.", "Could not save."}
                                    << QStringList{"Could not save."};
    }

    void announcedLabel()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, heard);
        QFETCH(QStringList, inTree);
        QWidget window;
        auto *label = new QLabel(&window);
        label->hide();
        window.show();
        AccessibleEventSpy spy;
        for (const QString &step : steps) {
            const bool none = step == QLatin1String("<none>");
            showAnnounced(label, none ? std::nullopt : std::optional(step));
            QCOMPARE(label->isVisible(), !none);
            if (!none)
                QCOMPARE(label->text(), step);
        }
        QCOMPARE(announced(spy), heard);
        // Each announcement is also an alert from the label that shows it.
        QCOMPARE(spy.of(QAccessible::Alert, label).size(), heard.size());
        QStringList notifications;
        for (QAccessibleInterface *iface : shownObjects(&window))
            if (iface->role() == QAccessible::Notification)
                notifications.append(iface->text(QAccessible::Name));
        QCOMPARE(notifications, inTree);
    }

    void spokenNameSendsOnlyChanges()
    {
        QWidget widget;
        AccessibleEventSpy spy;
        setSpokenName(&widget, QStringLiteral("Type: Idea"));
        setSpokenName(&widget, QStringLiteral("Type: Idea"));
        setSpokenName(&widget, QStringLiteral("Type: Task"));
        QCOMPARE(spy.of(QAccessible::NameChanged, &widget).size(), 2);
        QCOMPARE(widget.accessibleName(), QStringLiteral("Type: Task"));
    }

    // A rule between parts is heard as a separator, not as a frame (a window).
    void dividerIsASeparator()
    {
        QWidget window;
        auto *rule = new Divider(&window);
        window.show();
        QCOMPARE(accessibleOf(rule)->role(), QAccessible::Separator);
        QVERIFY(!accessibleOf(rule)->state().focusable);
    }

    void pictureIsAGraphic()
    {
        SymbolView picture(QStringLiteral("lightbulb"));
        picture.setAccessibleName(QStringLiteral("Idea"));
        QCOMPARE(accessibleOf(&picture)->role(), QAccessible::Graphic);
        QCOMPARE(accessibleOf(&picture)->text(QAccessible::Name), QStringLiteral("Idea"));
    }

    // A disclosure is heard as expanded or collapsed whichever way it changes:
    // pressed, its action, or set by its owner with its signals blocked.
    void disclosure_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("click") << "click";
        QTest::newRow("press action") << "action";
        QTest::newRow("set quietly") << "quiet";
    }

    void disclosure()
    {
        QFETCH(QString, how);
        QWidget window;
        auto *button = new DisclosureButton(Qt::black, 12, &window);
        button->setText(QStringLiteral("Earlier"));
        window.show();
        QAccessibleInterface *iface = accessibleOf(button);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Earlier"));
        QVERIFY(iface->state().expandable);
        QVERIFY(iface->state().collapsed);
        QVERIFY(!iface->state().expanded);
        QVERIFY(!iface->state().checked);
        QCOMPARE(button->property("symbolName").toString(), QStringLiteral("chevron.right"));

        AccessibleEventSpy spy;
        if (how == QLatin1String("click")) {
            button->click();
        } else if (how == QLatin1String("action")) {
            QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
            iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        } else {
            button->setOpen(true);
        }
        QVERIFY(button->isOpen());
        QVERIFY(iface->state().expanded);
        QVERIFY(!iface->state().collapsed);
        QCOMPARE(button->property("symbolName").toString(), QStringLiteral("chevron.down"));
        const auto changes = spy.of(QAccessible::StateChanged, button);
        QVERIFY(std::any_of(changes.begin(), changes.end(), [](const auto &e) { return e.changed.expanded; }));
        // Heard as opened, not as ticked.
        QVERIFY(std::none_of(changes.begin(), changes.end(), [](const auto &e) { return e.changed.checked; }));
        QVERIFY(!iface->state().checkable);
        QVERIFY(!iface->state().checked);
        QVERIFY(roleFaults(button).isEmpty());
    }

    // A screen reader chooses a row of a closed list field by the row's
    // action or by selecting it in the list: the field takes the row as from
    // a click, tells its owner and says its new value.
    void listFieldChosenThroughAccessibility_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("row action") << "action";
        QTest::newRow("list selection") << "selection";
    }

    void listFieldChosenThroughAccessibility()
    {
        QFETCH(QString, route);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *title = new QLabel(QStringLiteral("Shortcut"), &window);
        auto *field = new QComboBox(&window);
        field->addItems({QStringLiteral("Option"), QStringLiteral("Control"), QStringLiteral("Command")});
        nameField(field, QStringLiteral("Shortcut"));
        title->setBuddy(field);
        layout->addWidget(title);
        layout->addWidget(field);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QAccessibleInterface *iface = accessibleOf(field);
        QCOMPARE(iface->role(), QAccessible::ComboBox);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Shortcut"));
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("Option"));
        const auto labels = iface->relations(QAccessible::Label);
        QVERIFY(std::any_of(labels.begin(), labels.end(), [&](const auto &r) { return r.first->object() == title; }));

        QAccessibleInterface *list = iface->child(0);
        QVERIFY(list && list->tableInterface());
        QSignalSpy activated(field, &QComboBox::activated);
        AccessibleEventSpy spy;
        if (route == QLatin1String("action")) {
            QAccessibleInterface *row = list->tableInterface()->cellAt(2, 0);
            QVERIFY(row && row->actionInterface());
            QVERIFY(!row->actionInterface()->actionNames().isEmpty());
            row->actionInterface()->doAction(row->actionInterface()->actionNames().constFirst());
        } else {
            QVERIFY(list->tableInterface()->selectRow(2));
        }
        QCOMPARE(field->currentIndex(), 2);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.constFirst().constFirst().toInt(), 2);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Shortcut"));
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("Command"));
        const auto changes = spy.of(QAccessible::ValueChanged, field);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.constFirst().value, QStringLiteral("Command"));

        // Choosing the row already chosen changes nothing and says nothing.
        list->tableInterface()->selectRow(2);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(spy.of(QAccessible::ValueChanged, field).size(), 1);
    }

    // A closed list field changed by a key puts a screen reader on its new
    // row, a row of the field itself, as Orca reads a new value nowhere else;
    // changed by its owner, it pulls nobody there.
    void closedListFieldHeardAsItChanges_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("heard"); // the row a reader is put on; none when empty
        QTest::newRow("Down") << "Down" << "Control";
        QTest::newRow("End") << "End" << "Command";
        QTest::newRow("a letter") << "C" << "Control";
        QTest::newRow("set by its owner") << "owner" << "";
    }

    void closedListFieldHeardAsItChanges()
    {
        QFETCH(QString, how);
        QFETCH(QString, heard);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QComboBox(&window);
        field->addItems({QStringLiteral("Option"), QStringLiteral("Control"), QStringLiteral("Command")});
        nameField(field, QStringLiteral("Shortcut"));
        layout->addWidget(field);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        AccessibleEventSpy spy;
        if (how == QLatin1String("Down"))
            QTest::keyClick(field, Qt::Key_Down);
        else if (how == QLatin1String("End"))
            QTest::keyClick(field, Qt::Key_End);
        else if (how == QLatin1String("C"))
            QTest::keyClick(field, Qt::Key_C);
        else
            field->setCurrentIndex(1);
        QVERIFY(field->currentIndex() > 0);
        QVERIFY(!field->view()->isVisible());

        // The reader ends on the row of the field (Qt's own search by letter
        // passes over the hidden list's rows on the way).
        const auto lastFocus = [&spy]() -> AccessibleEventSpy::Event {
            const auto focus = spy.of(QAccessible::Focus);
            return focus.isEmpty() ? AccessibleEventSpy::Event{} : focus.constLast();
        };
        const auto onRowOfField = [&](const QString &row) {
            return lastFocus().parent == field && lastFocus().name == row;
        };
        if (heard.isEmpty()) {
            QCoreApplication::processEvents(); // what a change queues
            QVERIFY(spy.of(QAccessible::Focus).isEmpty());
            return;
        }
        QTRY_VERIFY(onRowOfField(heard));
        QCOMPARE(field->currentText(), heard);
        // Each change is heard, back on the first row too.
        QTest::keyClick(field, Qt::Key_Home);
        QTRY_VERIFY(onRowOfField(QStringLiteral("Option")));
    }

    // An opened list field is the field's list, named as the field, and a
    // screen reader is put on its current row once the list has the focus.
    void openedListFieldStartsOnTheCurrentRow()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QComboBox(&window);
        field->addItems({QStringLiteral("Option"), QStringLiteral("Control"), QStringLiteral("Command")});
        field->setCurrentIndex(1);
        nameField(field, QStringLiteral("Shortcut"));
        layout->addWidget(field);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        AccessibleEventSpy spy;
        QTest::keyClick(field, Qt::Key_Space);
        QTRY_VERIFY(field->view()->isVisible() && field->view()->hasFocus());
        QCOMPARE(accessibleOf(field->view())->text(QAccessible::Name), QStringLiteral("Shortcut"));
        const auto onRow = [&spy, field] {
            for (const auto &e : spy.of(QAccessible::Focus))
                if (e.parent == field->view() && e.name == QLatin1String("Control"))
                    return true;
            return false;
        };
        QTRY_VERIFY(onRow());
        field->hidePopup();
    }

    // Qt puts a reader on an item view's new current row even while the view
    // is hidden (a date field's calendar, made with the field): such a focus
    // never reaches the screen reader; a shown row's, a shown control's and
    // a closed list field's row's do.
    void noFocusOntoHiddenWidgets()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QComboBox(&window);
        field->addItems({QStringLiteral("Option"), QStringLiteral("Control")});
        nameField(field, QStringLiteral("Shortcut"));
        auto *shownList = new QListWidget(&window);
        shownList->addItems({QStringLiteral("27"), QStringLiteral("28")});
        layout->addWidget(field);
        layout->addWidget(shownList);
        QListWidget hiddenList;
        hiddenList.addItems({QStringLiteral("27"), QStringLiteral("28")});
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        AccessibleEventSpy spy;
        hiddenList.setFocus();
        hiddenList.setCurrentRow(1);
        shownList->setFocus();
        shownList->setCurrentRow(1);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Down);
        QTRY_VERIFY(!spy.of(QAccessible::Focus).isEmpty() && spy.of(QAccessible::Focus).constLast().name == "Control");
        QStringList reached;
        QStringList hidden;
        for (const auto &e : spy.of(QAccessible::Focus)) {
            QAccessibleInterface *iface = e.object ? QAccessible::queryAccessibleInterface(e.object) : nullptr;
            QAccessibleEvent again(iface ? static_cast<QObject *>(e.object) : nullptr, QAccessible::Focus);
            (reachesScreenReader(&again) ? reached : hidden).append(e.object ? e.object->metaObject()->className()
                                                                             : QStringLiteral("row of the field"));
        }
        QVERIFY2(hidden.contains(QStringLiteral("QListWidget")), qPrintable(hidden.join(QLatin1Char(','))));
        QVERIFY(reached.contains(QStringLiteral("QListWidget")));
        QVERIFY(reached.contains(QStringLiteral("QComboBox")));
    }

    // Widgets made below a parent say nothing until they show, whatever
    // changes meanwhile; what was there before, hidden or not, and anything
    // once the making is over, is heard as ever.
    void unheardWhileMade_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<bool>("shown"); // shown before the change
        QTest::addColumn<bool>("during"); // the change comes while making
        QTest::addColumn<bool>("reached");
        QTest::newRow("a page made below the parent") << "page" << false << true << false;
        QTest::newRow("a part of the page") << "part" << false << true << false;
        QTest::newRow("a part made on its own, to be placed") << "loose" << false << true << false;
        QTest::newRow("the page once shown") << "page" << true << true << true;
        QTest::newRow("a hidden child the parent had before") << "kept" << false << true << true;
        QTest::newRow("a hidden widget elsewhere") << "elsewhere" << false << true << true;
        QTest::newRow("a hidden window shown before") << "window" << false << true << true;
        QTest::newRow("a page made, after the making") << "page" << false << false << true;
    }

    void unheardWhileMade()
    {
        QFETCH(QString, widget);
        QFETCH(bool, shown);
        QFETCH(bool, during);
        QFETCH(bool, reached);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *slot = new QWidget(&window);
        auto *kept = new QLabel(slot);
        auto *elsewhere = new QLabel(&window);
        layout->addWidget(slot);
        layout->addWidget(elsewhere);
        QWidget sheet;
        sheet.show();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        kept->hide();
        elsewhere->hide();
        sheet.hide();

        QWidget *page = nullptr;
        std::unique_ptr<QLabel> loose;
        QWidget *changed = nullptr;
        const auto heard = [&changed] {
            QAccessibleEvent event(changed, QAccessible::NameChanged);
            return reachesScreenReader(&event);
        };
        bool reachedNow = false;
        makeUnheard(slot, [&] {
            page = new QWidget(slot);
            auto *part = new QLabel(page);
            loose = std::make_unique<QLabel>();
            const QHash<QString, QWidget *> widgets{{"page", page},           {"part", part},
                                                    {"loose", loose.get()},   {"kept", kept},
                                                    {"elsewhere", elsewhere}, {"window", &sheet}};
            changed = widgets.value(widget);
            QVERIFY(changed);
            if (shown) {
                layout->addWidget(page);
                page->show();
            }
            reachedNow = heard();
        });
        QCOMPARE(during ? reachedNow : heard(), reached);
    }

    // A menu opened from the keyboard starts on its first item, with the
    // focus event a screen reader speaks; opened by the pointer, on none.
    // Both kinds of opener: a button that pops a menu up when clicked, and
    // a tool button that owns its menu.
    void menuStartsOnFirstItemFromTheKeyboard_data()
    {
        QTest::addColumn<bool>("owns"); // the opener owns its menu (a tool button)
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("onFirst");
        for (const bool owns : {false, true}) {
            const QByteArray kind = owns ? "menu button, " : "button, ";
            QTest::newRow(kind + "Space") << owns << "Space" << true;
            QTest::newRow(kind + "Return") << owns << "Return" << true;
            QTest::newRow(kind + "Menu key") << owns << "Menu" << true;
            QTest::newRow(kind + "Shift+F10") << owns << "Shift+F10" << true;
            QTest::newRow(kind + "pointer") << owns << "pointer" << false;
        }
    }

    void menuStartsOnFirstItemFromTheKeyboard()
    {
        QFETCH(bool, owns);
        QFETCH(QString, input);
        QFETCH(bool, onFirst);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *menu = new QMenu(&window);
        menu->addSeparator();
        menu->addAction(QStringLiteral("Gone"))->setEnabled(false);
        menu->addAction(QStringLiteral("First"));
        menu->addAction(QStringLiteral("Second"));
        QAbstractButton *opener = nullptr;
        if (owns) {
            auto *tool = new QToolButton(&window);
            tool->setText(QStringLiteral("Actions"));
            tool->setMenu(menu);
            openMenuByActions(tool);
            opener = tool;
        } else {
            auto *button = new QPushButton(QStringLiteral("Actions"), &window);
            QObject::connect(button, &QPushButton::clicked, button,
                             [button, menu] { popUpMenu(menu, button, button->mapToGlobal(QPoint(0, 20))); });
            opensMenus(button);
            opener = button;
        }
        opener->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(opener);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        opener->setFocus();
        AccessibleEventSpy spy;

        // A tool button's menu runs its own loop: look at it from inside.
        QString active = QStringLiteral("<never shown>");
        int shownTurns = 0;
        QTimer look;
        look.setInterval(10);
        QObject::connect(&look, &QTimer::timeout, menu, [&] {
            if (!menu->isVisible())
                return;
            // Turns of the loop for a queued first item to show, or not.
            if (++shownTurns < 5 && !menu->activeAction())
                return;
            active = menu->activeAction() ? menu->activeAction()->text() : QString();
            menu->close();
        });
        look.start();

        if (input == QLatin1String("pointer"))
            QTest::mouseClick(opener, Qt::LeftButton);
        else if (input == QLatin1String("Shift+F10"))
            QTest::keyClick(opener, Qt::Key_F10, Qt::ShiftModifier);
        else
            QTest::keyClick(opener, input == QLatin1String("Space")    ? Qt::Key_Space
                                    : input == QLatin1String("Return") ? Qt::Key_Return
                                                                       : Qt::Key_Menu);
        QTRY_VERIFY(!active.startsWith(QLatin1Char('<')) && !menu->isVisible());
        QCOMPARE(active, onFirst ? QStringLiteral("First") : QString());
        bool focusEvent = false;
        for (const auto &e : spy.of(QAccessible::Focus, menu))
            focusEvent = focusEvent || e.name == QLatin1String("First");
        QCOMPARE(focusEvent, onFirst);
    }

    // What an action did is said through the window's notification alone:
    // no alert, nothing shown, and said again when it happens again.
    void announceDoneTellsOnlyTheNotification()
    {
        QWidget window;
        auto *inner = new QWidget(&window);
        window.show();
        AccessibleEventSpy spy;
        announceDone(inner, QStringLiteral("Copied the week as Markdown"));
        announceDone(inner, QStringLiteral("Copied the week as Markdown"));
        announceDone(inner, QString());
        QCOMPARE(announced(spy), (QStringList{"Copied the week as Markdown", "Copied the week as Markdown"}));
        QVERIFY(spy.of(QAccessible::Alert).isEmpty());
        QWidget *status = window.findChild<QWidget *>(QStringLiteral("announcer"));
        QVERIFY(status);
        QCOMPARE(status->size(), QSize(1, 1));
        QCOMPARE(status->focusPolicy(), Qt::NoFocus);
    }
};

QTEST_MAIN(TestAccessibleParts)
#include "test_accessibleparts.moc"
