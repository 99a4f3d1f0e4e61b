#pragma once

#include "window/model/windowstate.h"
#include "window/pagekit/pagehost.h"
#include "window/pagekit/sheetpresenter.h"
#include "window/pagekit/windowpage.h"
#include "window/shell/windowparts.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace kesu {

class PageHeader;
class PageScroll;
class PlainLabel;
class Sidebar;
struct TaskBoardRequest;

// The main window: the sidebar beside a scrolling column of header, error
// lines, the section's page and the action row. It holds the window's state
// and sheets, makes each section's page on its first visit and keeps it while
// the user is elsewhere, opens the guide on the first launch and answers the
// task-board request. A change of state or of the journal refreshes what shows it on
// the next turn of the event loop, at most once per turn.
class ContentView : public QWidget, public PageHost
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

    WindowState &state() { return m_state; }
    bool compact() const { return m_compact; }

    // ---- PageHost ----
    const WindowServices &services() const override { return m_services; }
    EntryCard *entryCard(const Entry &entry, bool showDate, QWidget *parent) override;
    SheetPresenter &sheets() override { return m_sheets; }
    void showFocus() override;
    void orderFocus() override;

    // Opens the board of the request's project (none: the first project's)
    // and makes a card there from the request's entry, unless the board
    // already holds a live one made from it.
    void showTaskBoard(const TaskBoardRequest &request);

    // The page now shown, for tests and the benchmark.
    WindowPage *page() const { return m_page; }
    // Runs a pending refresh now (the benchmark measures it).
    void refreshNow();

Q_SIGNALS:
    // "Settings…" in the sidebar's menu: the application shows its settings window.
    void settingsRequested();

protected:
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    // What the next refresh redoes, as bits.
    enum Refresh {
        RefreshSidebarLook = 1,
        RefreshProjectRows = 2,
        RefreshHeader = 4,
        RefreshPage = 8,
        RefreshSection = 16,
        // The sidebar's section alone.
        RefreshSidebarSection = 32,
    };

    // What the pages read of the date and of the clock: the calendar day of
    // each (the day's page is today's when they agree).
    struct PagesDay
    {
        QDate date;
        QDate today;
        bool operator==(const PagesDay &) const = default;
    };
    PagesDay pagesDay() const;

    Store &store() const { return m_services.store; }
    Settings &settings() const { return m_services.settings; }

    void build();
    void markDirty(int refresh);
    void runRefresh();
    void switchPage();
    void refreshPage();
    WindowPage *makePage();
    void showErrors();
    void applyCompact();
    // F6: the keyboard goes from the sidebar to the page or back.
    void switchPane();
    void noteIdeas();
    void announceDelivery();
    // Gives the focus to the card of an entry just made, where the page shows it.
    void landOnEntry(const QUuid &id);

    WindowServices m_services;
    WindowState m_state;
    SheetPresenter m_sheets;
    // As the pages were last told of the date.
    PagesDay m_pagesDay;
    bool m_compact = false;
    // The window manager has framed the window once.
    bool m_framed = false;

    Sidebar *m_sidebar = nullptr;
    PageScroll *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    PageHeader *m_header = nullptr;
    PlainLabel *m_storeError = nullptr;
    PlainLabel *m_shortcutError = nullptr;
    QWidget *m_pageSlot = nullptr;
    QPointer<WindowPage> m_page;
    // The section whose page shows; none before the first.
    std::optional<Section> m_pageSection;
    // The pages made so far by section, kept while the user is elsewhere;
    // those the journal or the filters changed under, and those of one
    // visit, are refreshed when shown.
    QHash<Section, QPointer<WindowPage>> m_pages;
    QSet<Section> m_stale;
    QWidget *m_actions = nullptr;
    QBoxLayout *m_actionsLayout = nullptr;
    QPushButton *m_catch = nullptr;
    QPushButton *m_floating = nullptr;

    QPointer<QWidget> m_pageFocus;

    int m_dirty = 0;
    bool m_refreshQueued = false;
    // A project just made: its sidebar row takes the focus once it shows.
    std::optional<QUuid> m_focusProject;
    // An entry a sheet just made: its card takes the focus once the page shows it.
    std::optional<QUuid> m_focusEntry;
    // A task card made from an entry: it takes the focus once the board shows it.
    std::optional<QUuid> m_focusTask;
    // While a page gives way to the one holding what the focus goes to, the
    // focus waits rather than passing through the window on the way.
    bool m_holdingFocus = false;
    // Pending excerpts seen so far, and those new since the last delivery.
    QSet<QString> m_pendingIdeas;
    QStringList m_freshIdeas;
};

} // namespace kesu
