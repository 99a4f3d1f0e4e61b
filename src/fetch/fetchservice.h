#pragma once

#include "journal/referencedate.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace kesu {

class Settings;
class Store;

// The loopback receiver of fetched excerpts and their inbox.
class FetchService : public QObject
{
    Q_OBJECT

public:
    FetchService(Store &store, Settings &defaults, bool autostart = true, QObject *parent = nullptr);

    bool running() const { return m_running; }
    bool enabled() const { return m_enabled; }
    QStringList sources() const { return m_sources; }
    std::optional<QString> error() const { return m_error; }
    std::optional<DateStamp> lastDelivery() const { return m_lastDelivery; }

Q_SIGNALS:
    void runningChanged();
    void enabledChanged();
    void sourcesChanged();
    void errorChanged();
    void lastDeliveryChanged();

private:
    Store &m_store;
    Settings &m_defaults;
    bool m_autostart;
    bool m_running = false;
    bool m_enabled = false;
    QStringList m_sources;
    std::optional<QString> m_error;
    std::optional<DateStamp> m_lastDelivery;
};

} // namespace kesu
