/*
 * Holds the window's navigation and filter state and derives the entry lists its pages show. One
 * table of section and title pairs drives the sidebar order, allSections and the title lookups in
 * both directions. WindowState keeps the section, project filter, story kind, date, search and
 * collapsed idea folders. Each setter swaps in the new value and emits its signal only when the
 * value differs. The list methods read the store afresh on every call and apply the project and
 * search filter through EntryFilters.
 */
#include "window/model/windowstate.h"

#include "journal/referencedate.h"
#include "journal/store.h"
#include "window/model/entryfilters.h"

#include <utility>

namespace kesu {

namespace {

struct SectionTitle
{
    Section section;
    QString title;
};

const QList<SectionTitle> &titles()
{
    // The row order is the sidebar's order and allSections' order. sectionWithTitle matches these
    // titles exactly, so renaming a title changes which text that lookup accepts.
    static const QList<SectionTitle> table = {
        {Section::day, QStringLiteral("Your day")},    {Section::week, QStringLiteral("Your week")},
        {Section::fetch, QStringLiteral("Fetch")},     {Section::tasks, QStringLiteral("Tasks")},
        {Section::ideas, QStringLiteral("Ideas")},     {Section::projects, QStringLiteral("Projects")},
        {Section::history, QStringLiteral("History")}, {Section::archive, QStringLiteral("Archive")},
        {Section::guide, QStringLiteral("Meet Kesu")},
    };
    return table;
}

} // namespace

const QList<Section> &allSections()
{
    // Built once from the table on first use, so the order is defined in one place only.
    static const QList<Section> sections = [] {
        QList<Section> all;
        for (const SectionTitle &row : titles())
            all.append(row.section);
        return all;
    }();
    return sections;
}

QString sectionTitle(Section section)
{
    for (const SectionTitle &row : titles()) {
        if (row.section == section)
            return row.title;
    }
    // Reached only for a section missing from the table, which gets an empty title.
    return {};
}

std::optional<Section> sectionWithTitle(const QString &title)
{
    for (const SectionTitle &row : titles()) {
        if (row.title == title)
            return row.section;
    }
    return std::nullopt;
}

QString headerTitle(Section section)
{
    switch (section) {
    case Section::week:
        return QStringLiteral("Look at what took shape.");
    case Section::ideas:
        return QStringLiteral("Let an idea be an idea.");
    case Section::projects:
        return QStringLiteral("Follow the thread.");
    case Section::archive:
        return QStringLiteral("Kept for another day.");
    default:
        // Day, fetch, tasks, history and the guide all share this heading.
        return QStringLiteral("What will today become?");
    }
}

Section pageOf(Section section)
{
    return section == Section::history ? Section::day : section;
}

bool hasChrome(Section section)
{
    return section != Section::guide && section != Section::tasks;
}

bool picksDate(Section section)
{
    return section == Section::day || section == Section::week || section == Section::history;
}

WindowState::WindowState(const Store &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_date(store.now())
{
}

void WindowState::setSection(Section section)
{
    // std::exchange stores the new value and returns the old one, so the signal fires only on a
    // real change; setting the same section twice emits once.
    if (std::exchange(m_section, section) != section)
        Q_EMIT sectionChanged();
}

void WindowState::navigate(Section section)
{
    setSection(section);
    // Going to the day also resets the date to today. The section is set first, so sectionChanged
    // comes before dateChanged.
    if (section == Section::day)
        setDate(m_store.now());
}

void WindowState::setProject(const ProjectFilter &project)
{
    if (std::exchange(m_project, project) != project)
        Q_EMIT projectChanged();
}

void WindowState::setProjectKind(const QString &kind)
{
    if (std::exchange(m_projectKind, kind) != kind)
        Q_EMIT projectKindChanged();
}

void WindowState::setDate(DateStamp date)
{
    if (std::exchange(m_date, date) != date)
        Q_EMIT dateChanged();
}

void WindowState::setQuery(const QString &query)
{
    if (std::exchange(m_query, query) != query)
        Q_EMIT queryChanged();
}

void WindowState::setCollapsedIdeaFolders(const QSet<QString> &folders)
{
    if (std::exchange(m_collapsedIdeaFolders, folders) != folders)
        Q_EMIT collapsedIdeaFoldersChanged();
}

QList<Entry> WindowState::filtered() const
{
    return EntryFilters::filtered(m_store.entries(), m_project, m_query);
}

// The same as narrowing filtered(), in one pass that copies only what is kept.
QList<Entry> WindowState::daily() const
{
    const EntryFilters::Filter filter(m_project, m_query);
    const EntryFilters::Interval day = EntryFilters::dayInterval(m_date);
    QList<Entry> kept;
    // The archive and day checks come before the filter, so most entries are rejected before any
    // project or search matching.
    for (const Entry &entry : m_store.entries()) {
        if (!entry.archived && day.contains(entry.date) && filter.passes(entry))
            kept.append(entry);
    }
    return kept;
}

QList<Entry> WindowState::week() const
{
    const EntryFilters::Filter filter(m_project, m_query);
    const auto span = EntryFilters::weekInterval(m_date);
    QList<Entry> kept;
    for (const Entry &entry : m_store.entries()) {
        // When weekInterval gives no span for the date, no entry is kept and the week is empty.
        if (span && !entry.archived && span->contains(entry.date) && filter.passes(entry))
            kept.append(entry);
    }
    return kept;
}

QList<Entry> WindowState::ideas() const
{
    const EntryFilters::Filter filter(m_project, m_query);
    QList<Entry> kept;
    for (const Entry &entry : m_store.entries()) {
        if (entry.kind == Kind::idea && !entry.archived && filter.passes(entry))
            kept.append(entry);
    }
    return kept;
}

} // namespace kesu
