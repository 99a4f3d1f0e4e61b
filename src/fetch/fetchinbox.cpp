#include "fetch/fetchinbox.h"

#include "journal/datafolder.h"
#include "journal/store.h"
#include "platform/fileio.h"

#include <QFileInfo>

#include <algorithm>

namespace kesu {

FetchInbox::FetchInbox(Store &store, Reports reports)
    : m_store(store)
    , m_reports(std::move(reports))
{
}

QString FetchInbox::path() const
{
    return m_store.folder() + QLatin1Char('/') + DataFolder::fetchInbox;
}

std::optional<QString> FetchInbox::load()
{
    // Without a data folder the path would be relative to wherever the
    // process runs; nothing can be kept then.
    if (m_store.folder().isEmpty()) {
        m_readOnly = true;
        return std::nullopt;
    }
    // Only one Kesu runs on a data folder: a temporary file beside the inbox
    // is what a write cut short by a crash left behind.
    m_store.removeLeftovers(DataFolder::fetchInbox);
    const QString file = path();
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    QByteArray bytes;
    QString description;
    std::optional<QList<FetchedIdea>> ideas;
    if (readRegularFile(file, Links::follow, &bytes, &description))
        ideas = decodeInbox(bytes);
    if (!ideas) {
        m_readOnly = true;
        return QStringLiteral("Fetched ideas could not be loaded. The original file is preserved.");
    }
    m_ideas = std::move(*ideas);
    m_seen.reserve(m_ideas.size());
    for (const FetchedIdea &idea : std::as_const(m_ideas))
        m_seen.insert(idea.id);
    return std::nullopt;
}

std::optional<int> FetchInbox::add(const QList<FetchedIdea> &records)
{
    const QList<FetchedIdea> snapshot = m_ideas;
    int added = 0;
    for (const FetchedIdea &idea : records) {
        if (m_seen.contains(idea.id))
            continue;
        m_seen.insert(idea.id);
        m_ideas.append(idea);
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
        changed();
    }
    return added;
}

bool FetchInbox::persist()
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
    const bool saved =
        bytes && m_store.writeFile({}, DataFolder::fetchInbox, *bytes, &description) == Store::Saved::written;
    if (m_reports.saved)
        m_reports.saved(saved ? std::nullopt : std::optional<QString>(description));
    return saved;
}

bool FetchInbox::accept(const FetchedIdea &idea, const QString &text, Kind kind, const std::optional<QUuid> &projectID)
{
    if (m_store.readOnly())
        return false;
    const qsizetype index = indexOf(idea.id);
    if (index < 0 || m_ideas.at(index).state != u"pending")
        return false;
    const bool kept = std::any_of(m_store.entries().cbegin(), m_store.entries().cend(),
                                  [&](const Entry &entry) { return entry.fetchID == idea.id; });
    if (!kept && !m_store.add(text, kind, m_store.now(), projectID, std::nullopt, m_ideas.at(index).sourceURL,
                              std::nullopt, idea.id))
        return false;
    // Not undone when the save fails: the entry exists, and the record must
    // not be offered for keeping a second time in this run.
    m_ideas[index].state = QStringLiteral("accepted");
    const bool saved = persist();
    changed();
    return saved;
}

void FetchInbox::dismiss(const FetchedIdea &idea)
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
    changed();
}

qsizetype FetchInbox::indexOf(const QString &id) const
{
    for (qsizetype i = 0; i < m_ideas.size(); ++i) {
        if (m_ideas.at(i).id == id)
            return i;
    }
    return -1;
}

} // namespace kesu
