#include "journal/store.h"

#include "journal/projectmatcher.h"
#include "journal/weekmarkdown.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

namespace kesu {

namespace {

// Where the first stored entry with each id stands. The first one wins, as a
// plain search from the front would find it.
QHash<QUuid, qsizetype> firstPositions(const QList<Entry> &entries)
{
    QHash<QUuid, qsizetype> positions;
    positions.reserve(entries.size());
    for (qsizetype i = entries.size() - 1; i >= 0; --i)
        positions.insert(entries.at(i).id, i);
    return positions;
}

qsizetype positionOf(const QHash<QUuid, qsizetype> &positions, const std::optional<QUuid> &id)
{
    if (!id)
        return -1;
    return positions.value(*id, -1);
}

} // namespace

bool Store::add(const QString &text, Kind kind, std::optional<DateStamp> date, const std::optional<QUuid> &projectID,
                const std::optional<QUuid> &parentID, const std::optional<QString> &link,
                const std::optional<QString> &imageName, const std::optional<QString> &fetchID,
                const std::optional<QUuid> &id, const std::function<void()> &beforeLanding)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    Entry entry;
    entry.id = id ? *id : QUuid::createUuid();
    entry.text = trimmed;
    entry.kind = kind;
    entry.date = date ? *date : now();
    entry.projectID = projectID;
    entry.parentID = parentID;
    entry.link = link;
    entry.imageName = imageName;
    entry.fetchID = fetchID;
    return append(std::move(entry), beforeLanding);
}

bool Store::update(const Entry &entry, const std::function<void(Entry &)> &edit)
{
    if (m_readOnly)
        return false;
    const QList<Entry> &stored = m_journal.entries;
    const auto found =
        std::find_if(stored.cbegin(), stored.cend(), [&](const Entry &e) { return e.id == entry.id; });
    if (found == stored.cend())
        return false;
    const qsizetype at = found - stored.cbegin();
    Entry edited = *found;
    edit(edited);
    // Identity is never an edit's to change: other records point here.
    edited.id = found->id;
    if (edited.text != found->text) {
        edited.text = edited.text.trimmed();
        if (edited.text.isEmpty())
            return false;
    }
    // Only the one entry is kept for the undo: a copy of the whole list, as
    // change() makes, would cost a tick at 100,000 entries a good part of
    // the write itself.
    Entry before = std::exchange(m_journal.entries[at], std::move(edited));
    return commitEntries(at, [&] { m_journal.entries[at] = std::move(before); });
}

std::optional<QUuid> Store::addProject(const QString &name, qint64 color, const QString &symbol,
                                       const QStringList &aliases)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    Project project;
    project.id = QUuid::createUuid();
    project.name = trimmed;
    project.color = color;
    project.symbol = symbol;
    project.aliases = ProjectMatcher::cleanAliases(aliases);
    const bool added = change([&](Lists &lists) {
        lists.projects.append(project);
        return true;
    });
    if (!added)
        return std::nullopt;
    return project.id;
}

bool Store::updateProject(const Project &project, const QString &name, qint64 color, const QString &symbol,
                          const QStringList &aliases)
{
    const QString trimmed = name.trimmed();
    return change([&](Lists &lists) {
        const auto found = std::find_if(lists.projects.cbegin(), lists.projects.cend(),
                                        [&](const Project &stored) { return stored.id == project.id; });
        if (found == lists.projects.cend() || trimmed.isEmpty())
            return false;
        Project &stored = lists.projects[found - lists.projects.cbegin()];
        stored.name = trimmed;
        stored.color = color;
        stored.symbol = symbol;
        stored.aliases = ProjectMatcher::cleanAliases(aliases);
        return true;
    });
}

std::optional<Project> Store::project(const std::optional<QUuid> &id) const
{
    if (!id)
        return std::nullopt;
    for (const Project &project : projects()) {
        if (project.id == *id)
            return project;
    }
    return std::nullopt;
}

QList<Entry> Store::lineage(const Entry &entry) const
{
    const QList<Entry> &stored = entries();
    // Most threads are short: search from the front for the first few
    // steps, and index the journal once a thread turns out to be long.
    constexpr int linearSteps = 8;
    QHash<QUuid, qsizetype> positions;
    int steps = 0;
    const auto find = [&](const QUuid &id) -> qsizetype {
        if (++steps <= linearSteps) {
            const auto it = std::find_if(stored.cbegin(), stored.cend(), [&](const Entry &e) { return e.id == id; });
            return it == stored.cend() ? -1 : it - stored.cbegin();
        }
        if (positions.isEmpty())
            positions = firstPositions(stored);
        return positions.value(id, -1);
    };

    QList<Entry> reversed{entry};
    QSet<QUuid> seen{entry.id};
    const Entry *current = &entry;
    while (current->parentID) {
        const qsizetype at = find(*current->parentID);
        if (at < 0)
            break;
        const Entry &parent = stored.at(at);
        if (seen.contains(parent.id))
            break;
        seen.insert(parent.id);
        reversed.append(parent);
        current = &parent;
    }
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

QList<Entry> Store::descendants(const Entry &entry) const
{
    const QList<Entry> &stored = entries();
    const QHash<QUuid, qsizetype> positions = firstPositions(stored);
    // Each entry's parent as a position, looked up once instead of at every
    // step of every walk.
    QList<qsizetype> parentAt(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i)
        parentAt[i] = positionOf(positions, stored.at(i).parentID);

    // A walk's seen ids, by the position of the first entry with each id:
    // marked with the walk's number, so nothing is cleared between walks.
    QList<qsizetype> seenInWalk(stored.size(), -1);
    QList<Entry> found;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (stored.at(i).id == entry.id)
            continue;
        seenInWalk[positions.value(stored.at(i).id)] = i;
        for (qsizetype at = parentAt.at(i); at >= 0 && seenInWalk.at(at) != i; at = parentAt.at(at)) {
            if (stored.at(at).id == entry.id) {
                found.append(stored.at(i));
                break;
            }
            seenInWalk[at] = i;
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Entry &a, const Entry &b) { return a.date < b.date; });
    return found;
}

QString Store::markdown(const QList<Entry> &entries, const QLocale &locale, const QTimeZone &zone) const
{
    return weekMarkdown(
        entries, [this](const std::optional<QUuid> &id) { return project(id); }, locale, zone);
}

} // namespace kesu
