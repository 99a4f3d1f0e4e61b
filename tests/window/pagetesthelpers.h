#pragma once

// Helpers of the page tests that drive the real window through whole turns
// of the event loop, on wall-clock dates in the test's zone (UTC under CTest).
#include "journal/referencedate.h"
#include "window/contentview.h"

#include <QCoreApplication>
#include <QDateTime>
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

inline void showAt(kesu::ContentView &window, int width)
{
    window.resize(width, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    settle();
}

} // namespace testsupport::pages
