#pragma once

#include <QString>
#include <QTest>

// A full disk is made with a small tmpfs, which needs the right to mount.
// Without it the test skips and says why; under CI (CI=true), which runs as
// root, not being able to mount is a fault of the machine and fails the test,
// so a full-disk test never passes there unseen.
#define KESU_CANNOT_MAKE_A_FULL_DISK(why)                                                                               \
    do {                                                                                                               \
        const QString kesuWhy =                                                                                        \
            QStringLiteral("A full disk is made with a small tmpfs, which needs the right to mount (CI runs as "       \
                           "root): %1")                                                                                \
                .arg(why);                                                                                             \
        if (qEnvironmentVariable("CI") == QLatin1String("true"))                                                       \
            QFAIL(qPrintable(kesuWhy));                                                                                \
        QSKIP(qPrintable(kesuWhy));                                                                                    \
    } while (false)
