#pragma once

// Helpers of the page tests that drive the real window through whole turns
// of the event loop, on wall-clock dates in the test's zone (UTC under CTest).
#include "journal/referencedate.h"
#include "window/shell/contentview.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace testsupport::pages {

inline kesu::DateStamp at(const QString &wallClock)
{
    return kesu::dateStampFrom(QDateTime::fromString(wallClock, Qt::ISODate));
}

// Runs the window's queued refresh, then lets the new page show and lay out.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Shown at this size and active, so the keyboard focus is the window's.
inline void showActive(kesu::ContentView &window, QSize size)
{
    window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QTRY_VERIFY(window.isActiveWindow());
    settle();
}

inline void showAt(kesu::ContentView &window, int width)
{
    window.resize(width, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    settle();
}

// After a change that kept the focus on `control`: where the control is in
// sight at the scroll value `before`, the page held still; else the page
// scrolled the least that shows it, so the control is in sight in the half
// of the view on the side it came from. `moved` tells which it was.
inline void checkFocusInSight(QScrollArea *scroll, int before, QWidget *control, bool *moved = nullptr)
{
    QScrollBar *bar = scroll->verticalScrollBar();
    const int top = control->mapTo(scroll->widget(), QPoint()).y();
    const int bottom = top + control->height();
    const int height = scroll->viewport()->height();
    const bool inSight = top >= before && bottom <= before + height;
    if (moved)
        *moved = !inSight;
    if (inSight) {
        QCOMPARE(bar->value(), before);
        return;
    }
    const int now = bar->value();
    QVERIFY2(top >= now && bottom <= now + height, "the focused control is out of sight");
    if (top < before)
        QVERIFY2(top - now < height / 2, "the page scrolled further up than the focus needs");
    else
        QVERIFY2(bottom - now > height / 2, "the page scrolled further down than the focus needs");
}

} // namespace testsupport::pages

