#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <functional>

namespace kesu {

// A moment as the journal stores it: seconds since 2001-01-01 00:00:00 UTC,
// fractional part kept. QDateTime only keeps milliseconds, so records hold
// this number and QDateTime is used for calendar work and display only.
using DateStamp = double;

inline constexpr qint64 referenceDateUnixOffset = 978307200;

// The wall clock, as a stamp with its microseconds.
DateStamp dateStampNow();
// Where "now" comes from for whoever stamps records: dateStampNow unless a
// test pins it.
using StampClock = std::function<DateStamp()>;
DateStamp dateStampFrom(const QDateTime &moment);
QDateTime dateTimeFrom(DateStamp stamp, const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace kesu
