#pragma once

// Pictures kept for a person to check; free of widgets, so tests on the
// GUI module alone can keep them too.
#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QtTest>

namespace testsupport {

// True when pictures are asked for, so a test grabs the screen only then.
inline bool screenshotsWanted()
{
    return !qEnvironmentVariableIsEmpty("KESU_SCREENSHOT");
}

// KESU_SCREENSHOT=/some/folder keeps the picture there as <name>.png.
inline void keepScreenshot(const QImage &picture, const QString &name)
{
    const QByteArray folder = qgetenv("KESU_SCREENSHOT");
    if (folder.isEmpty())
        return;
    QVERIFY(QDir().mkpath(QString::fromLocal8Bit(folder)));
    QVERIFY(picture.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + QStringLiteral(".png")));
}

inline void keepScreenshot(const QPixmap &picture, const QString &name)
{
    keepScreenshot(picture.toImage(), name);
}

} // namespace testsupport
