#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace kesu {

// The journal's canonical UUID text: 36 characters, upper-case hexadecimal.
QString uuidText(const QUuid &id);

// Strict reading: exactly 36 characters, hyphens at 8, 13, 18 and 23,
// hexadecimal digits of either case everywhere else. QUuid::fromString alone
// accepts braces and trailing junk, which would let a damaged file through.
std::optional<QUuid> parseUuid(QStringView text);

// Optional UUID as the selection text views pass around ("" means none).
QString uuidText(const std::optional<QUuid> &id);

} // namespace kesu
