#include "fetch/fetchservice.h"

#include "platform/settings.h"

namespace kesu {

FetchService::FetchService(Store &store, Settings &defaults, bool autostart, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_defaults(defaults)
    , m_autostart(autostart)
    , m_enabled(defaults.flag(QStringLiteral("fetchEnabled"), false))
    , m_sources(defaults.texts(QStringLiteral("fetchSources")).value_or(QStringList()))
{
}

} // namespace kesu
