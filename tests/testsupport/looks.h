#pragma once

// Shared by the tests that look at real widgets: pictures kept for a person
// to check, and the states a picture must wait for.
#include <QByteArray>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <QtTest>

namespace testsupport {

// True when pictures are asked for, so a test grabs the screen only then.
inline bool screenshotsWanted()
{
    return !qEnvironmentVariableIsEmpty("KESU_SCREENSHOT");
}

// KESU_SCREENSHOT=/some/folder keeps the picture there as <name>.png.
inline void keepScreenshot(const QPixmap &picture, const QString &name)
{
    const QByteArray folder = qgetenv("KESU_SCREENSHOT");
    if (folder.isEmpty())
        return;
    QVERIFY(QDir().mkpath(QString::fromLocal8Bit(folder)));
    QVERIFY(picture.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + QStringLiteral(".png")));
}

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
