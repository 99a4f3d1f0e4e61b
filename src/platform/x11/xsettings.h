#pragma once

#include <QByteArrayView>

#include <optional>

namespace kesu {

// The integer setting `name` in the bytes of an XSETTINGS manager's
// _XSETTINGS_SETTINGS property (either byte order); none when the setting
// is missing, is not an integer, or the bytes end before it is read.
std::optional<qint32> xsettingsInteger(QByteArrayView data, QByteArrayView name);

} // namespace kesu
