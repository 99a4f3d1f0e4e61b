// Routing of a received request, intake of its payload and the inbox
// operations of FetchService.
#include "fetch/fetchrules.h"
#include "fetch/fetchservice.h"
#include "journal/datafolder.h"
#include "journal/projectmatcher.h"
#include "journal/store.h"
#include "platform/fileio.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

namespace kesu {

namespace {

const QString refused = QStringLiteral("Source disabled or invalid payload");

// Counts grapheme clusters, stopping once past `limit`.
qsizetype graphemes(const QString &text, qsizetype limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (count <= limit && finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Compares every byte whatever the first difference, so the time taken
// tells nothing about how much of a guessed token was right.
bool sameSecret(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::max(a.size(), b.size());
    unsigned difference = a.size() == b.size() ? 0 : 1;
    for (qsizetype i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        difference |= unsigned(x ^ y);
    }
    return difference == 0;
}

} // namespace

void FetchService::handle(const QPointer<FetchService> &service, const FetchHTTPRequest &request, FetchRespond respond)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        respond(503, QStringLiteral("Unavailable"));
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [service, request, respond] {
            if (!service) {
                respond(503, QStringLiteral("Unavailable"));
                return;
            }
            const auto [status, message] = service->route(request);
            respond(status, message);
        },
        Qt::QueuedConnection);
}

std::pair<int, QString> FetchService::route(const FetchHTTPRequest &request)
{
    if (request.path != u"/fetch" || request.method != u"POST")
        return {404, QStringLiteral("Not found")};
    if (m_pairing != Pairing::known || !request.authorization ||
        !sameSecret(request.authorization->toUtf8(), (QStringLiteral("Bearer ") + m_token).toUtf8()))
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
    if (!m_enabled || !m_sources.contains(payload.source) || m_readOnly || m_store.readOnly())
        return std::nullopt;
    const auto url = FetchRules::validatedURL(payload.url, payload.source);
    if (!url || payload.messages.size() > 40 || graphemes(payload.title, 500) > 500)
        return std::nullopt;
    const bool fromCode = payload.source == u"claude-code";
    const auto named = m_store.project(payload.projectID);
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

    const QList<FetchedIdea> snapshot = m_ideas;
    int added = 0;
    for (const FetchPayload::Message &message : payload.messages) {
        if (message.role != u"user" && message.role != u"report")
            continue;
        const QString text = message.text.trimmed();
        if (graphemes(text, 3) < 3 || text.toUtf8().size() > 20000)
            continue;
        const QString id = FetchRules::id(payload.source, *url, text, message.role);
        if (m_seen.contains(id))
            continue;
        m_seen.insert(id);
        FetchedIdea idea;
        idea.id = id;
        idea.source = payload.source;
        idea.sourceURL = *url;
        idea.title = payload.title;
        idea.text = text;
        idea.capturedAt = dateStampNow();
        idea.projectID = projectID;
        idea.role = message.role;
        m_ideas.append(std::move(idea));
        ++added;
    }
    if (added > 0) {
        if (!persist()) {
            m_ideas = snapshot;
            m_seen = QSet<QString>();
            for (const FetchedIdea &idea : snapshot)
                m_seen.insert(idea.id);
            return std::nullopt;
        }
        Q_EMIT ideasChanged();
    }
    m_lastReceived = dateStampNow();
    Q_EMIT lastReceivedChanged();
    return added;
}

bool FetchService::persist()
{
    if (m_readOnly)
        return false;
    QString description;
    std::optional<QByteArray> bytes;
    if (auto replaced = m_store.folderReplaced())
        description = *replaced;
    else
        bytes = encodeInbox(m_ideas, &description);
    // Through the folder the store holds, never by path: a folder swapped in
    // meanwhile receives nothing.
    if (!bytes || m_store.writeFile({}, DataFolder::fetchInbox, *bytes, &description) != Store::Saved::written) {
        setError(QStringLiteral("Could not save fetched ideas: ") + description);
        return false;
    }
    clearError();
    return true;
}

bool FetchService::accept(const FetchedIdea &idea, const QString &text, Kind kind,
                          const std::optional<QUuid> &projectID)
{
    if (m_store.readOnly())
        return false;
    const qsizetype index = indexOf(idea.id);
    if (index < 0 || m_ideas.at(index).state != u"pending")
        return false;
    const bool kept = std::any_of(m_store.entries().cbegin(), m_store.entries().cend(),
                                  [&](const Entry &entry) { return entry.fetchID == idea.id; });
    if (!kept && !m_store.add(text, kind, dateStampNow(), projectID, std::nullopt, m_ideas.at(index).sourceURL,
                              std::nullopt, idea.id))
        return false;
    // Not undone when the save fails: the entry exists, and the record must
    // not be offered for keeping a second time in this run.
    m_ideas[index].state = QStringLiteral("accepted");
    const bool saved = persist();
    Q_EMIT ideasChanged();
    return saved;
}

void FetchService::dismiss(const FetchedIdea &idea)
{
    const qsizetype index = indexOf(idea.id);
    if (index < 0)
        return;
    const FetchedIdea before = m_ideas.at(index);
    m_ideas[index].state = QStringLiteral("dismissed");
    if (!persist()) {
        m_ideas[index] = before;
        return;
    }
    Q_EMIT ideasChanged();
}

} // namespace kesu
