#pragma once

#include <QByteArray>
#include <QLocale>

namespace kesu {

// The ICU locale id for a Qt locale. The C locale has neither collation nor
// date formats worth the name (numbers would not even compare by value), so
// it reads as American English.
QByteArray icuLocaleId(const QLocale &locale);

} // namespace kesu
