#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace kesu::FetchRules {

// The chat services Fetch takes excerpts from: source id and the service's
// own host, in the order they are offered. "claude-code" has no host.
const QList<std::pair<QString, QString>> &hosts();

// The host of a chat source, or an empty text for any other source.
QString host(const QString &source);

// The address of a delivery as it is stored and hashed, or none when it is
// not acceptable for the source. A chat address must be https on the
// source's own host (both compared as written, not lower-cased), without
// user, password or port, with a path under /c/ or /chat/; query and
// fragment are dropped. A "claude-code" address must be an absolute file URL
// of a folder other than the root, with no host or "localhost"; it comes
// back as "file:///…/" with dot segments resolved. Pure; any thread.
std::optional<QString> validatedURL(const QString &raw, const QString &source);

// The content id of an excerpt: SHA-256 of source, url, role and the trimmed
// text joined by line feeds, as 64 lower-case hexadecimal digits.
QString id(const QString &source, const QString &url, const QString &text,
           const QString &role = QStringLiteral("user"));

} // namespace kesu::FetchRules
