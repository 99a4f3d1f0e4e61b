#pragma once

// Shared by the tests that look at real widgets: pictures kept for a person
// to check, and the states a picture must wait for.
#include "testsupport/screenshots.h"

#include <QLabel>
#include <QWidget>
#include <QtTest>

namespace testsupport {

inline void keepScreenshot(QWidget *widget, const QString &name)
{
    if (screenshotsWanted())
        keepScreenshot(widget->grab(), name);
}

// Widgets laid out into a shown parent appear on a later turn of the loop.
inline bool allShown(QWidget *root)
{
    for (QWidget *w : root->findChildren<QWidget *>()) {
        const bool pending = !w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->parentWidget() &&
                             w->parentWidget()->isVisible() && !w->isWindow();
        if (pending && !w->isVisible())
            return false;
    }
    return true;
}

// Wrapped text is cut off while its label is lower than its lines need;
// some pages take more than one layout pass to get there.
inline bool wrappedTextFits(QWidget *root)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisible() && label->wordWrap() && !label->text().isEmpty() &&
            label->height() < label->heightForWidth(label->width()))
            return false;
    }
    return true;
}

} // namespace testsupport
