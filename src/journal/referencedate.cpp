#include "journal/referencedate.h"

#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kesu {

DateStamp dateStampNow()
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(system_clock::now().time_since_epoch());
    return double(sinceEpoch.count()) / 1e6 - double(referenceDateUnixOffset);
}

DateStamp dateStampFrom(const QDateTime &moment)
{
    return double(moment.toMSecsSinceEpoch()) / 1000.0 - double(referenceDateUnixOffset);
}

QDateTime dateTimeFrom(DateStamp stamp, const QTimeZone &zone)
{
    // A hand-edited file may hold any finite number; keep the conversion
    // defined by staying within ±273,790 years of 1970.
    constexpr double limit = 8.64e15;
    const double msecs = std::clamp(std::floor((stamp + double(referenceDateUnixOffset)) * 1000.0), -limit, limit);
    return QDateTime::fromMSecsSinceEpoch(qint64(msecs), zone);
}

} // namespace kesu
