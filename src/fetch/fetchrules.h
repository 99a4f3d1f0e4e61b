#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace kesu::FetchRules {

// The chat services Fetch takes excerpts from: source id and the service's
// own host, in the order they are offered. "claude-code" has no host.
const QList<std::pair<QString, QString>> &hosts();

// The host of a chat source, or an empty text for any other source.
QString host(const QString &source);

} // namespace kesu::FetchRules
