#pragma once

#include "journal/projectfilter.h"
#include "journal/records.h"

#include <QHashFunctions>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace kesu {

class Store;

// The window's sections: the sidebar's navigation top to bottom, then the guide.
enum class Section { day, week, fetch, tasks, ideas, projects, history, archive, guide };

inline size_t qHash(Section section, size_t seed = 0)
{
    return ::qHash(int(section), seed);
}

// Every section, in that order.
const QList<Section> &allSections();
// The section's title, as its sidebar item shows it.
QString sectionTitle(Section section);
// The section of a title; none for any other text.
std::optional<Section> sectionWithTitle(const QString &title);
// The header's title over the section's page.
QString headerTitle(Section section);
// The section whose page the section shows: "History" shares the day's, so
// moving between them keeps it.
Section pageOf(Section section);
// Whether the header and the action row frame the page: the guide and the
// board stand alone.
bool hasChrome(Section section);
// Whether the header offers the date picker.
bool picksDate(Section section);

// Everything the window's sidebar, header and pages show and change: the
// section, the filters, the date and which idea folders are collapsed. A
// setter announces only a real change. The lists the pages show are derived
// anew from the journal at every call.
class WindowState : public QObject
{
    Q_OBJECT

public:
    explicit WindowState(const Store &store, QObject *parent = nullptr);

    Section section() const { return m_section; }
    void setSection(Section section);
    // A navigation item: its section, and the day also brings back today.
    void navigate(Section section);

    // The project filter, and its text: "all", "" (no project) or a
    // project's upper-case id text.
    const ProjectFilter &projectFilter() const { return m_project; }
    QString project() const { return m_project.text(); }
    void setProject(const ProjectFilter &project);
    void setProject(const QString &text) { setProject(ProjectFilter::fromText(text)); }
    // What a project's story shows: "all" or a kind's raw value.
    QString projectKind() const { return m_projectKind; }
    void setProjectKind(const QString &kind);
    DateStamp date() const { return m_date; }
    void setDate(DateStamp date);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    const QSet<QString> &collapsedIdeaFolders() const { return m_collapsedIdeaFolders; }
    void setCollapsedIdeaFolders(const QSet<QString> &folders);

    // The journal through the project filter and the search, journal order.
    QList<Entry> filtered() const;
    // The live entries of filtered() on the date's day, and in its week.
    QList<Entry> daily() const;
    QList<Entry> week() const;
    // The live ideas among filtered().
    QList<Entry> ideas() const;

Q_SIGNALS:
    void sectionChanged();
    void projectChanged();
    void projectKindChanged();
    void dateChanged();
    void queryChanged();
    void collapsedIdeaFoldersChanged();

private:
    const Store &m_store;
    Section m_section = Section::day;
    ProjectFilter m_project;
    QString m_projectKind = QStringLiteral("all");
    DateStamp m_date;
    QString m_query;
    QSet<QString> m_collapsedIdeaFolders;
};

} // namespace kesu
