#pragma once

// The window's sections as test data: a row's column and QCOMPARE's
// failure message name a section by its title.
#include "window/model/windowstate.h"

#include <QByteArray>
#include <QMetaType>

namespace kesu {

inline char *toString(Section section)
{
    return qstrdup(sectionTitle(section).toUtf8().constData());
}

} // namespace kesu

Q_DECLARE_METATYPE(kesu::Section)
