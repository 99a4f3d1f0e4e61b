// Routing of a received request and intake of its payload.
#include "fetch/fetchrules.h"
#include "fetch/fetchservice.h"
#include "journal/projectmatcher.h"
#include "journal/store.h"
#include "platform/threadgate.h"

#include <QTextBoundaryFinder>

namespace kesu {

namespace {

// The same words answer a payload that does not decode and one that receive turns down, so a
// sender cannot tell the two apart.
const QString refused = QStringLiteral("Source disabled or invalid payload");

// Counts grapheme clusters, stopping once past `limit`.
qsizetype graphemes(const QString &text, qsizetype limit)
{
    // Stops at limit+1, which is enough for a "> limit" test: "abcdef" with limit 3 stops at 4,
    // while "ab" gives 2 when the boundaries run out.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (count <= limit && finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace

FetchHandler FetchService::handler()
{
    // The request and respond are copied into the work posted through the gate, where the route
    // runs; the second function answers 503 "Unavailable" instead.
    return [this, gate = m_gate](const FetchHTTPRequest &request, const FetchRespond &respond) {
        gate->post(
            [this, request, respond] {
                const auto [status, message] = route(request);
                respond(status, message);
            },
            [respond] { respond(503, QStringLiteral("Unavailable")); });
    };
}

std::pair<int, QString> FetchService::route(const FetchHTTPRequest &request)
{
    // Checks run in this order: path and method, then the bearer token, then the origin. A request
    // without an Origin passes; one that has it must come from a browser extension.
    if (request.path != u"/fetch" || request.method != u"POST")
        return {404, QStringLiteral("Not found")};
    if (!request.authorization || !m_pairing.authorizes(*request.authorization))
        return {401, QStringLiteral("Pairing required")};
    if (request.origin && !request.origin->startsWith(u"chrome-extension://") &&
        !request.origin->startsWith(u"moz-extension://"))
        return {403, QStringLiteral("Forbidden origin")};
    const auto payload = FetchPayload::decode(request.body);
    if (!payload)
        return {403, refused};
    const auto added = receive(*payload);
    if (!added)
        return {403, refused};
    return {200, QStringLiteral("Fetched %1").arg(*added)};
}

std::optional<int> FetchService::receive(const FetchPayload &payload)
{
    if (!m_enabled || !m_sources.contains(payload.source) || m_inbox.readOnly() || m_store.readOnly())
        return std::nullopt;
    const auto url = FetchRules::validatedURL(payload.url, payload.source);
    // Too many messages or an overlong title turns down the whole payload, unlike the per-message
    // checks below.
    if (!url || payload.messages.size() > 40 || graphemes(payload.title, 500) > 500)
        return std::nullopt;
    const bool fromCode = payload.source == u"claude-code";
    const auto named = m_store.project(payload.projectID);
    // A claude-code payload must name a known project; other sources fall back to name matching
    // and get a project only when exactly one matches.
    if (fromCode && !named)
        return std::nullopt;

    std::optional<QUuid> projectID;
    if (named) {
        projectID = named->id;
    } else {
        const auto matches = ProjectMatcher::matches(payload.projectName.value_or(QString()), m_store.projects());
        if (matches.size() == 1)
            projectID = matches.first().id();
    }

    QList<FetchedIdea> records;
    for (const FetchPayload::Message &message : payload.messages) {
        if (message.role != u"user" && message.role != u"report")
            continue;
        const QString text = message.text.trimmed();
        // Messages under three graphemes or over 20000 UTF-8 bytes are skipped one by one. A
        // payload left with no records adds 0, answers "Fetched 0" and still updates the
        // last-received time.
        if (graphemes(text, 3) < 3 || text.toUtf8().size() > 20000)
            continue;
        FetchedIdea idea;
        // The id is built from source, URL, text and role, so a message sent again yields the same
        // id and is skipped by the inbox.
        idea.id = FetchRules::id(payload.source, *url, text, message.role);
        idea.source = payload.source;
        idea.sourceURL = *url;
        idea.title = payload.title;
        idea.text = text;
        idea.capturedAt = m_store.now();
        idea.projectID = projectID;
        idea.role = message.role;
        records.append(std::move(idea));
    }
    // Repeats, in this payload or earlier ones, are skipped by the inbox.
    const std::optional<int> added = m_inbox.add(records);
    if (!added)
        return std::nullopt;
    m_lastReceived = m_store.now();
    Q_EMIT lastReceivedChanged();
    return *added;
}

} // namespace kesu
