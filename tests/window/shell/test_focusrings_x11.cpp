// Every control the keyboard reaches shows that it has the focus: on a real
// X server, Tab goes once round each page, sheet and the settings window,
// and each stop's pixels are compared with and without the focus.
// KESU_SCREENSHOT=/some/folder keeps each focused control's picture.
#include "capture/shortcutsettings.h"
#include "testsupport/accessibility.h"
#include "testsupport/looks.h"
#include "ui/look.h"
#include "windowjournal.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QtTest>

using namespace kesu;
using namespace testsupport;

namespace {

// The control and a little room around it, as drawn now.
QImage drawn(QWidget *control)
{
    // Grabbing from the top-level window rather than the control itself takes in a margin around
    // the control, so anything painted just outside its own rect is part of the comparison.
    QWidget *window = control->window();
    // The rectangle starts 2 pixels above and left of the control, in window coordinates, and is 4
    // pixels larger each way: a 100×30 button is grabbed as 104×34 from (x-2, y-2).
    const QRect around(control->mapTo(window, QPoint(-2, -2)), control->size() + QSize(4, 4));
    return window->grab(around).toImage();
}

// Builds the label used in fault lists: the class name, then the accessible name in quotes. A
// widget with no accessible interface gets empty quotes, e.g. QPushButton "".
QString describeControl(QWidget *w)
{
    QAccessibleInterface *iface = accessibleOf(w);
    return QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"") +
           (iface ? iface->text(QAccessible::Name) : QString()) + QLatin1Char('"');
}

// Tabs once round the window from its focused control and lists the stops
// that look the same with the focus as without it.
QStringList ringlessStops(QWidget *window, const QString &shots)
{
    // Faults collect across the whole walk; an empty list means every stop changed its pixels when
    // it lost the focus.
    QStringList faults;
    QWidget *start = QApplication::focusWidget();
    // Without a focused control inside this window there is no starting point for the round, so
    // one fault is returned and nothing is walked.
    if (!start || !window->isAncestorOf(start))
        return {QStringLiteral("no control of the window has the focus")};
    QWidget *control = start;
    // The 300-stop cap ends the walk even if Tab never comes back to the start or leaves the
    // window.
    for (int stop = 0; stop < 300; ++stop) {
        // In sight first, where the window scrolls it on its next turn.
        (void)QTest::qWaitFor([control] { return inSightOfScrollAreas(control); }, 2000);
        const QImage focused = drawn(control);
        // Each stop's picture is named after the prefix and a three-digit stop number, e.g. prefix
        // "ring-Week" at stop 7 gives "ring-Week-007".
        keepScreenshot(QPixmap::fromImage(focused), QStringLiteral("%1-%2").arg(shots).arg(stop, 3, 10, QLatin1Char('0')));
        // Taking the focus away and grabbing again gives the unfocused look; identical images mean
        // the control shows nothing for having the focus.
        control->clearFocus();
        if (drawn(control) == focused)
            faults.append(describeControl(control));
        // The focus is put back so the next Tab moves on from this control. If it cannot be
        // restored, the round is broken and the walk stops after recording it.
        control->setFocus(Qt::TabFocusReason);
        if (!QTest::qWaitFor([control] { return control->hasFocus(); }, 2000)) {
            faults.append(QStringLiteral("focus not given back to ") + describeControl(control));
            break;
        }
        // Tab goes to the control itself, and whatever then has the focus is the next stop.
        QTest::keyClick(control, Qt::Key_Tab);
        control = QApplication::focusWidget();
        // The round ends when the focus returns to the first control, leaves this window, or goes
        // nowhere.
        if (!control || control == start || !window->isAncestorOf(control))
            break;
    }
    return faults;
}

} // namespace

class TestFocusRingsX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The app's look is installed before any window is made, so focus indications are drawn as the
    // app draws them.
    void initTestCase()
    {
        installLook(*qApp);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void pages_data()
    {
        QTest::addColumn<Section>("section");
        // One row per section, named by the section's title.
        for (const Section section : {Section::day, Section::week, Section::fetch, Section::ideas, Section::projects,
                                      Section::archive, Section::guide})
            QTest::newRow(qPrintable(sectionTitle(section))) << section;
    }

    void pages()
    {
        QFETCH(Section, section);
        WindowJournal j;
        ContentView &window = j.makeActive(QSize(1150, 800), section);
        if (QTest::currentTestFailed())
            return;
        // The walk needs a starting control, so this waits until the window has put the focus on
        // one of its own.
        QTRY_VERIFY(QApplication::focusWidget() && window.isAncestorOf(QApplication::focusWidget()));
        const QStringList faults = ringlessStops(&window, QStringLiteral("ring-") + sectionTitle(section));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void sheets_data()
    {
        QTest::addColumn<QString>("sheet");
        for (const char *sheet : {"compose", "thread", "editProject", "review"})
            QTest::newRow(sheet) << QString::fromLatin1(sheet);
    }

    void sheets()
    {
        QFETCH(QString, sheet);
        WindowJournal j;
        ContentView &window = j.makeActive(QSize(1150, 800));
        if (QTest::currentTestFailed())
            return;
        // openSheet may fail the test itself, hence the check right after it.
        j.openSheet(sheet);
        if (QTest::currentTestFailed())
            return;
        QDialog *dialog = nullptr;
        // The assignment inside the condition is retried until a dialog child of the window exists
        // and has become the active window.
        QTRY_VERIFY((dialog = window.findChild<QDialog *>()) && dialog->isActiveWindow());
        QTRY_VERIFY(QApplication::focusWidget() && dialog->isAncestorOf(QApplication::focusWidget()));
        const QStringList faults = ringlessStops(dialog, QStringLiteral("ring-sheet-") + sheet);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The settings window is a separate top-level window built from the fixture's capture and
    // settings objects.
    void settingsWindow()
    {
        WindowFixture f;
        ShortcutSettings settings(f.capture, f.settings);
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        settings.activateWindow();
        QTRY_VERIFY(settings.isActiveWindow());
        // ringlessStops starts from whichever control has the focus, so one is given it here.
        settings.findChild<QWidget *>(QStringLiteral("profileName"))->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(QApplication::focusWidget() && settings.isAncestorOf(QApplication::focusWidget()));
        const QStringList faults = ringlessStops(&settings, QStringLiteral("ring-settings"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestFocusRingsX11)
#include "test_focusrings_x11.moc"
