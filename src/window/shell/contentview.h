#pragma once

#include "journal/projectfilter.h"
#include "journal/records.h"
#include "window/model/entrycomposition.h"
#include "window/shell/windowparts.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QDialog;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kesu {

class PageHeader;
class PlainLabel;
class Sidebar;
class WindowPage;

// The section values, which are also the sidebar's titles.
namespace Section {
inline const QString day = QStringLiteral("Your day");
inline const QString week = QStringLiteral("Your week");
inline const QString fetch = QStringLiteral("Fetch");
inline const QString tasks = QStringLiteral("Tasks");
inline const QString ideas = QStringLiteral("Ideas");
inline const QString projects = QStringLiteral("Projects");
inline const QString history = QStringLiteral("History");
inline const QString archive = QStringLiteral("Archive");
inline const QString guide = QStringLiteral("Meet Kesu");
} // namespace Section

// The main window: the sidebar beside a scrolling column of header, error
// lines, the section's page and the action row. It owns every piece of view
// state the sidebar, header and pages read and change, presents the
// window's sheets, opens the guide on the first launch and answers the
// task-board request. A change of state or of the journal refreshes what
// shows it on the next turn of the event loop, at most once per turn.
class ContentView : public QWidget
{
    Q_OBJECT

public:
    ContentView(Store &store, VoiceCapture &voice, CaptureCoordinator &capture, FetchService &fetch, Settings &settings,
                FilePicker &files, QWidget *parent = nullptr);
    ~ContentView() override;

    // Content narrower than this is laid out compact.
    static constexpr int compactBelow = 1050;
    static constexpr QSize minimumWindowSize{720, 540};
    // The first size, where the screen's free area allows it.
    static constexpr QSize defaultWindowSize{1150, 800};

    const WindowServices &services() const { return m_services; }
    Store &store() const { return m_services.store; }
    Settings &settings() const { return m_services.settings; }

    // ---- View state ----
    QString section() const { return m_section; }
    void setSection(const QString &section);
    // A navigation item: its section, and "Your day" also brings back today.
    void navigate(const QString &title);
    // The project filter, and its text: "all", "" (no project) or a
    // project's upper-case id text.
    const ProjectFilter &projectFilter() const { return m_project; }
    QString project() const { return m_project.text(); }
    void setProject(const ProjectFilter &project);
    void setProject(const QString &text) { setProject(ProjectFilter::fromText(text)); }
    QString projectKind() const { return m_projectKind; }
    void setProjectKind(const QString &kind);
    DateStamp date() const { return m_date; }
    void setDate(DateStamp date);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    const QSet<QString> &collapsedIdeaFolders() const { return m_collapsedIdeaFolders; }
    void setCollapsedIdeaFolders(const QSet<QString> &folders);
    bool compact() const { return m_compact; }

    // ---- The pages' view of the journal, derived anew at every call ----
    QList<Entry> filtered() const;
    QList<Entry> daily() const;
    QList<Entry> week() const;
    // The ideas not archived among filtered().
    QList<Entry> ideas() const;

    // ---- Sheet triggers: setting one presents its sheet, closing clears it ----
    void compose(Kind kind);
    void setComposer(const EntryComposition &composition);
    void editEntry(const Entry &entry);
    void followEntry(const Entry &entry);
    void showThread(const Entry &entry);
    void editProject(const Project &project);
    void createProject();
    const std::optional<EntryComposition> &composer() const { return m_composer; }
    const std::optional<Entry> &editing() const { return m_editing; }
    const std::optional<Entry> &following() const { return m_following; }
    const std::optional<Entry> &thread() const { return m_thread; }
    const std::optional<Project> &editingProject() const { return m_editingProject; }
    bool newProject() const { return m_newProject; }

    // ---- Building blocks of the pages ----
    // An entry card with the window's three callbacks.
    QWidget *entryCard(const Entry &entry, bool showDate, QWidget *parent);
    // The entries latest first as cards with dates, or the empty text.
    QWidget *listing(const QList<Entry> &entries, const QString &empty, QWidget *parent);

    // The header's title of a section; every unknown value shows the day's.
    static QString headerTitle(const QString &section);

    // The page now shown, for tests and the benchmark.
    QWidget *page() const { return m_page; }
    // Runs a pending refresh now (the benchmark measures it).
    void refreshNow();
    // After a change a page made by itself (a banner coming): the focus
    // stays, and the page scrolls the least that keeps it in sight.
    void showFocus();
    // Keeps the action row after the page in Tab order; a page's widgets
    // are made later and would otherwise come last.
    void orderFocus();

Q_SIGNALS:
    // "Settings…" in the sidebar's menu: the application shows its settings window.
    void settingsRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    enum Part {
        SidebarLook = 1,
        SidebarProjects = 2,
        HeaderPart = 4,
        PagePart = 8,
        SectionPart = 16,
    };
    enum Sheet { projectSheet, newProjectSheet, composerSheet, editingSheet, followingSheet, threadSheet, sheetCount };

    void build();
    void markDirty(int parts);
    void runRefresh();
    void switchPage();
    void refreshPage();
    // Runs a change of the page in place; after it the keyboard focus is
    // where it was, or on the card that took the place of the one that
    // left, and the page has the same scroll position unless that would
    // leave the focus out of sight: then it scrolls the least that shows it.
    void holdStill(const std::function<void()> &change);
    QWidget *makePage();
    void showErrors();
    void applyCompact();
    void present(Sheet sheet, QDialog *dialog);
    void clearTrigger(Sheet sheet);
    void receive(const QString &name, const QVariant &object);
    // Scrolls the least that shows the focused control, when it is in this
    // part of the page column.
    void showFocusIn(QWidget *part);
    // Brings the focused control into sight on the next turn, once whatever
    // moved the focus or resized the window has laid the page out.
    void showFocusLater();

    WindowServices m_services;

    QString m_section;
    ProjectFilter m_project;
    QString m_projectKind = QStringLiteral("all");
    DateStamp m_date;
    QString m_query;
    QSet<QString> m_collapsedIdeaFolders;
    bool m_compact = false;

    bool m_newProject = false;
    std::optional<Project> m_editingProject;
    std::optional<Entry> m_editing;
    std::optional<Entry> m_following;
    std::optional<Entry> m_thread;
    std::optional<EntryComposition> m_composer;
    QPointer<QDialog> m_sheets[sheetCount];

    Sidebar *m_sidebar = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    PageHeader *m_header = nullptr;
    PlainLabel *m_storeError = nullptr;
    PlainLabel *m_shortcutError = nullptr;
    QWidget *m_pageSlot = nullptr;
    QPointer<QWidget> m_page;
    QString m_pageSection;
    // The pages made so far by kind, kept while the user is elsewhere; those
    // the journal or the filters changed under are refreshed when shown.
    QHash<QString, QPointer<QWidget>> m_pages;
    QSet<QString> m_stale;
    QWidget *m_actions = nullptr;
    QBoxLayout *m_actionsLayout = nullptr;
    QPushButton *m_catch = nullptr;
    QPushButton *m_floating = nullptr;

    int m_dirty = 0;
    bool m_refreshQueued = false;
    bool m_showFocusQueued = false;
};

} // namespace kesu
