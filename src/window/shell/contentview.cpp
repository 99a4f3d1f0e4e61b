#include "window/shell/contentview.h"

#include "capture/capturecoordinator.h"
#include "fetch/fetchlists.h"
#include "fetch/fetchservice.h"
#include "journal/store.h"
#include "journal/taskboards.h"
#include "journal/uuidtext.h"
#include "platform/settings.h"
#include "tasks/taskboardrequest.h"
#include "ui/accessibility.h"
#include "ui/accessibleapp.h"
#include "ui/focushelpers.h"
#include "ui/focuskeeper.h"
#include "ui/plainlabel.h"
#include "ui/symbols.h"
#include "ui/widgets.h"
#include "window/cards/entrycard.h"
#include "window/pages/archiveview.h"
#include "window/pages/dayview.h"
#include "window/pages/fetchpage.h"
#include "window/pages/guidepage.h"
#include "window/pages/ideasview.h"
#include "window/pages/projectsview.h"
#include "window/pages/taskspage.h"
#include "window/pages/weekview.h"
#include "window/shell/pageheader.h"
#include "window/shell/pagescroll.h"
#include "window/shell/sidebar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kesu {

ContentView::ContentView(Store &store, VoiceCapture &voice, CaptureCoordinator &capture, FetchService &fetch,
                         Settings &settings, FilePicker &files, QWidget *parent)
    : QWidget(parent)
    , m_services{store, voice, capture, fetch, settings, files}
    , m_state(store)
    , m_sheets(m_services, WindowParts::sheetMakers(m_services), m_state, this)
    , m_pagesDay(pagesDay())
{
    installAccessibleApplication();
    setAccessibleRole(this, QAccessible::Window);
    setWindowTitle(QStringLiteral("Kesu"));
    setMinimumSize(minimumWindowSize);
    // A screen smaller than the usual first size keeps the whole window,
    // its title bar and buttons included, in reach.
    QSize first = defaultWindowSize;
    if (const QScreen *shownOn = screen())
        first = first.boundedTo(shownOn->availableGeometry().size());
    resize(first.expandedTo(minimumWindowSize));
    build();

    connect(&m_state, &WindowState::sectionChanged, this,
            [this] { markDirty(RefreshSection | RefreshSidebarSection | RefreshHeader); });
    connect(&m_state, &WindowState::projectChanged, this,
            [this] { markDirty(RefreshSidebarLook | RefreshHeader | RefreshPage); });
    connect(&m_state, &WindowState::dateChanged, this, [this] {
        // Pages show the date's day, never its time of day: "Your day" chosen
        // again on the same day, with the clock on the day it was on, leaves
        // every page as it is.
        const PagesDay day = pagesDay();
        markDirty(std::exchange(m_pagesDay, day) == day ? RefreshHeader : RefreshHeader | RefreshPage);
    });
    for (const auto changed :
         {&WindowState::projectKindChanged, &WindowState::queryChanged, &WindowState::collapsedIdeaFoldersChanged})
        connect(&m_state, changed, this, [this] { markDirty(RefreshPage); });
    connect(&store, &Store::entriesChanged, this, [this] { markDirty(RefreshPage); });
    connect(&store, &Store::projectsChanged, this,
            [this] { markDirty(RefreshProjectRows | RefreshSidebarLook | RefreshHeader | RefreshPage); });
    connect(&store, &Store::errorChanged, this, &ContentView::showErrors);
    connect(&capture, &CaptureCoordinator::shortcutErrorChanged, this, &ContentView::showErrors);
    connect(&capture, &CaptureCoordinator::shortcutLabelChanged, this, [this] {
        m_floating->setText(
            escapeMnemonic(QStringLiteral("Open floating capture · ") + m_services.capture.shortcutLabel()));
        m_floating->setAccessibleName(QStringLiteral("Open floating capture · ") + m_services.capture.shortcutLabel());
    });
    connect(&settings, &Settings::changed, this, [this](const QString &key) {
        if (key == SettingKeys::profileName.key || key == SettingKeys::showFox.key)
            markDirty(RefreshSidebarLook);
        if (key == SettingKeys::showFox.key || key == SettingKeys::threadIncludeWeekends.key)
            markDirty(RefreshPage);
    });
    connect(&m_sheets, &SheetPresenter::projectCreated, this, [this](const QUuid &id) {
        m_focusProject = id;
        markDirty(RefreshProjectRows);
    });
    connect(&m_sheets, &SheetPresenter::entryCreated, this, [this](const QUuid &id) {
        m_focusEntry = id;
        // Shown now, before the sheet hands the keys back, so the window
        // gives them to the new card rather than to the sheet's opener.
        markDirty(RefreshPage);
        refreshNow();
    });
    noteIdeas();
    m_freshIdeas.clear();
    connect(&fetch, &FetchService::ideasChanged, this, &ContentView::noteIdeas);
    connect(&fetch, &FetchService::lastReceivedChanged, this, &ContentView::announceDelivery);
    m_dirty = RefreshProjectRows | RefreshSidebarLook | RefreshHeader | RefreshSection;
    refreshNow();
    showErrors();
}

ContentView::~ContentView() = default;

void ContentView::build()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Palette::page());
    pal.setColor(QPalette::WindowText, Palette::ink());
    pal.setColor(QPalette::Text, Palette::ink());
    setPalette(pal);
    setAutoFillBackground(true);

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_sidebar = new Sidebar(m_state, m_services, m_sheets, this);
    connect(m_sidebar, &Sidebar::settingsRequested, this, &ContentView::settingsRequested);
    root->addWidget(m_sidebar);

    m_scroll = new PageScroll(this);
    m_scroll->setObjectName(QStringLiteral("pageScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // Pages fit the width; what truly cannot is still reached sideways.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    root->addWidget(m_scroll, 1);

    // F6 and Shift+F6 move the keyboard between the sidebar and the page.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_F6), QKeySequence(Qt::SHIFT | Qt::Key_F6)}) {
        auto *pane = new QShortcut(keys, this);
        connect(pane, &QShortcut::activated, this, &ContentView::switchPane);
    }
    // Where the keyboard was on the page, for F6 to go back to.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && (now == m_scroll || m_scroll->isAncestorOf(now)))
            m_pageFocus = now;
    });

    // The column is at most 1400 wide and centred in a frame as wide as the view.
    auto *frame = new QWidget;
    frame->setAutoFillBackground(true);
    frame->setPalette(pal);
    // The scroll area would make the frame at least as high as its minimum,
    // which counts every wrapped text squeezed to its narrowest: a long blank
    // tail below the page. Its height for the view's width is all it needs.
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto *centring = new QHBoxLayout(frame);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->setSpacing(0);
    m_column = new QWidget(frame);
    m_column->setObjectName(QStringLiteral("mainColumn"));
    m_column->setMaximumWidth(1400);
    centring->addStretch(1);
    centring->addWidget(m_column, 1 << 16);
    centring->addStretch(1);
    m_scroll->setWidget(frame);

    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setSpacing(26);
    m_header = new PageHeader(m_state, store(), m_column);
    m_columnLayout->addWidget(m_header);

    m_storeError = new PlainLabel(QString(), textFont(TextStyle::body), Palette::error(), m_column);
    m_storeError->setObjectName(QStringLiteral("storeError"));
    m_storeError->setWordWrap(true);
    m_storeError->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_columnLayout->addWidget(m_storeError);
    m_shortcutError = new PlainLabel(QString(), textFont(TextStyle::caption), Palette::error(), m_column);
    m_shortcutError->setObjectName(QStringLiteral("shortcutError"));
    m_shortcutError->setWordWrap(true);
    m_columnLayout->addWidget(m_shortcutError);

    m_pageSlot = new QWidget(m_column);
    auto *slotLayout = new QVBoxLayout(m_pageSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->addWidget(m_pageSlot);

    m_actions = new QWidget(m_column);
    m_actions->setObjectName(QStringLiteral("actionRow"));
    m_actionsLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_actions);
    m_actionsLayout->setContentsMargins(0, 0, 0, 0);
    m_catch =
        new QPushButton(Symbols::icon(QStringLiteral("plus"), Qt::white), QStringLiteral("Catch a thought"), m_actions);
    m_catch->setAccessibleName(QStringLiteral("Catch a thought"));
    styleButton(m_catch, ButtonStyle::borderedProminent);
    connect(m_catch, &QPushButton::clicked, this, [this] { m_sheets.compose(Kind::note); });
    const QString floating = QStringLiteral("Open floating capture · ") + m_services.capture.shortcutLabel();
    m_floating = new QPushButton(escapeMnemonic(floating), m_actions);
    m_floating->setAccessibleName(floating);
    styleButton(m_floating, ButtonStyle::plain, Palette::secondary());
    connect(m_floating, &QPushButton::clicked, this, [this] { m_services.capture.show(); });
    m_actionsLayout->addWidget(m_catch, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_actionsLayout->addWidget(m_floating, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_actionsLayout->addStretch(1);
    m_columnLayout->addWidget(m_actions);
    m_columnLayout->addStretch(1);

    m_compact = width() < compactBelow;
    applyCompact();
}

// ---- Building blocks ----

EntryCard *ContentView::entryCard(const Entry &entry, bool showDate, QWidget *parent)
{
    CardActions actions;
    actions.edit = [this](const Entry &shown) { m_sheets.editEntry(shown); };
    actions.follow = [this](const Entry &shown) { m_sheets.followEntry(shown); };
    actions.journey = [this](const Entry &shown) { m_sheets.showJourney(shown); };
    actions.task = [this](const Entry &shown, const QUuid &projectID) { showTaskBoard({projectID, shown.id}); };
    return WindowParts::entryCard(m_services, entry, showDate, actions, parent);
}

// ---- Refresh ----

ContentView::PagesDay ContentView::pagesDay() const
{
    return {dateTimeFrom(m_state.date()).date(), dateTimeFrom(store().now()).date()};
}

void ContentView::markDirty(int refresh)
{
    m_dirty |= refresh;
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, &ContentView::runRefresh, Qt::QueuedConnection);
}

void ContentView::refreshNow()
{
    runRefresh();
}

void ContentView::runRefresh()
{
    m_refreshQueued = false;
    const int dirty = std::exchange(m_dirty, 0);
    if (!dirty)
        return;
    const Section section = m_state.section();
    if (dirty & RefreshProjectRows)
        m_sidebar->rebuildProjects(std::exchange(m_focusProject, std::nullopt));
    if (dirty & (RefreshSidebarLook | RefreshProjectRows))
        m_sidebar->refresh();
    else if (dirty & RefreshSidebarSection)
        m_sidebar->showSection();
    if (dirty & RefreshHeader)
        m_header->refresh();
    m_header->setVisible(hasChrome(section));
    m_actions->setVisible(hasChrome(section));

    // Every page the user has left goes stale with the journal or the filters,
    // and is refreshed when shown again.
    if (dirty & RefreshPage) {
        for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it)
            m_stale.insert(it.key());
    }
    if ((dirty & RefreshSection) && pageOf(section) != m_pageSection)
        switchPage();
    else if (dirty & (RefreshPage | RefreshSection))
        refreshPage();
    // The page as the keyboard's place is named by its section, also where
    // two sections share one page.
    if (dirty & RefreshSection)
        setSpokenName(m_scroll, sectionTitle(section));
    orderFocus();
    if (const std::optional<QUuid> made = std::exchange(m_focusEntry, std::nullopt))
        landOnEntry(*made);
}

void ContentView::landOnEntry(const QUuid &id)
{
    if (EntryCard *card = m_page ? m_page->cardFor(id) : nullptr)
        focuskeeping::landOn(card, m_page);
}

bool ContentView::focusNextPrevChild(bool next)
{
    return m_holdingFocus || QWidget::focusNextPrevChild(next);
}

void ContentView::noteIdeas()
{
    QSet<QString> pending;
    for (const FetchedIdea &idea : FetchLists::pending(m_services.fetch.ideas())) {
        pending.insert(idea.id);
        if (!m_pendingIdeas.contains(idea.id))
            m_freshIdeas.append(idea.source);
    }
    m_pendingIdeas = std::move(pending);
    // Only a delivery, which tells of itself at once, makes them news; an
    // inbox read from disk does not.
    QMetaObject::invokeMethod(
        this, [this] { m_freshIdeas.clear(); }, Qt::QueuedConnection);
}

void ContentView::announceDelivery()
{
    if (m_freshIdeas.isEmpty())
        return;
    // How many wait to be reviewed now, as the Fetch page's heading counts them.
    announceDone(this, QStringLiteral("Fetched from %1: %2 to review")
                           .arg(FetchLists::cardLabel(m_freshIdeas.first()))
                           .arg(m_pendingIdeas.size()));
    m_freshIdeas.clear();
}

void ContentView::refreshPage()
{
    if (m_pageSection)
        m_stale.remove(*m_pageSection);
    if (WindowPage *page = m_page)
        m_scroll->holdStill([page] { page->refresh(); });
}

namespace {

// The last control inside the widget, in the order its children were made.
QWidget *lastControl(QWidget *parent)
{
    const QObjectList &children = parent->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto *w = qobject_cast<QWidget *>(*it);
        if (!w || w->isWindow())
            continue;
        if (w->focusPolicy() & Qt::TabFocus)
            return w;
        if (QWidget *inner = lastControl(w))
            return inner;
    }
    return nullptr;
}

} // namespace

void ContentView::orderFocus()
{
    // Widgets join the Tab order as they are made, and a page is made after
    // the action row: move the row's two buttons back behind the page.
    QWidget *last = m_page ? lastControl(m_page) : nullptr;
    if (!last)
        last = m_header->lastControl();
    setTabOrder(last, m_catch);
    setTabOrder(m_catch, m_floating);
}

void ContentView::switchPage()
{
    if (WindowPage *old = m_page) {
        // The focus on the old page waits for the new page's card it goes to.
        m_holdingFocus = m_focusTask.has_value();
        old->hide();
        m_holdingFocus = false;
        // Every page is kept; one whose own state lasts a visit sheds it now.
        if (old->lifetime() == WindowPage::Lifetime::visit) {
            old->startAfresh();
            m_stale.insert(*m_pageSection);
        }
    }
    const Section section = pageOf(m_state.section());
    m_pageSection = section;
    m_page = m_pages.value(section);
    if (!m_page) {
        // Made and filled in unheard: the page is met as it shows.
        makeUnheard(m_pageSlot, [this] {
            m_page = makePage();
            m_scroll->setPage(m_page);
            m_pageSlot->layout()->addWidget(m_page);
            m_page->setCompact(m_compact);
            m_page->refresh();
        });
        m_pages.insert(section, m_page);
        m_stale.remove(section);
    } else {
        m_scroll->setPage(m_page);
        if (m_stale.contains(section))
            refreshPage();
    }
    // A page just made in a window not shown yet shows with the window,
    // laid out once at the window's size; one hidden before is shown.
    if (isVisible() || m_page->isHidden())
        m_page->show();
    // Laid out whole before it is painted, and painted once: the scroll area
    // fits the column to the page only when its own request comes round, and
    // a widget shown asks for its repaint on a later turn, both after the
    // paint already asked for. The page would show in the height of the one
    // it replaced, and then be painted again.
    settleLayouts();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    m_scroll->verticalScrollBar()->setValue(0);
    if (const std::optional<QUuid> made = std::exchange(m_focusTask, std::nullopt)) {
        const bool landed = m_page->focusTask(*made);
        // Else not left on the page gone.
        if (QWidget *focus = QApplication::focusWidget(); !landed && focus && !focus->isVisible())
            focuskeeping::landOn(m_page, m_page);
        announceDone(this, QStringLiteral("Task created"));
    }
}

void ContentView::switchPane()
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && m_sidebar->isAncestorOf(focus)) {
        // Back where the keyboard was on the page while it is shown and in
        // sight; else the page itself, which the keys scroll.
        QWidget *back = m_pageFocus;
        const bool inSight = back && back != m_scroll && back->isVisible() && m_scroll->widget()->isAncestorOf(back) &&
                             m_scroll->viewport()->rect().intersects(
                                 QRect(back->mapTo(m_scroll->viewport(), QPoint()), back->size()));
        if (inSight)
            back->setFocus(Qt::ShortcutFocusReason);
        else
            m_scroll->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    m_sidebar->focusSections();
}

void ContentView::showFocus()
{
    m_scroll->showFocus();
}

WindowPage *ContentView::makePage()
{
    switch (*m_pageSection) {
    case Section::guide:
        return new GuidePage(m_state, *this, m_pageSlot);
    case Section::tasks:
        return new TasksPage(m_state, *this, m_pageSlot);
    case Section::fetch:
        return new FetchPage(m_state, *this, m_pageSlot);
    case Section::week:
        return new WeekView(m_state, *this, m_pageSlot);
    case Section::ideas:
        return new IdeasView(m_state, *this, m_pageSlot);
    case Section::archive:
        return new ArchiveView(m_state, *this, m_pageSlot);
    case Section::projects:
        return new ProjectsView(m_state, *this, m_pageSlot);
    case Section::day:
    case Section::history:
        break;
    }
    return new DayView(m_state, *this, m_pageSlot);
}

void ContentView::showErrors()
{
    showAnnounced(m_storeError, store().error());
    showAnnounced(m_shortcutError, m_services.capture.shortcutError());
}

void ContentView::applyCompact()
{
    const int padding = m_compact ? 22 : 36;
    m_columnLayout->setContentsMargins(padding, padding, padding, padding);
    m_header->setCompact(m_compact);
    m_actionsLayout->setDirection(m_compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_actionsLayout->setSpacing(m_compact ? 12 : -1);
    for (const QPointer<WindowPage> &page : std::as_const(m_pages)) {
        if (page)
            page->setCompact(m_compact);
    }
}

void ContentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool compact = width() < compactBelow;
    if (compact != m_compact) {
        m_compact = compact;
        applyCompact();
    }
    // A narrower or lower window must not leave the focus out of sight.
    m_scroll->showFocusLater();
}

void ContentView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // The guide opens by itself once per settings store.
    if (!settings().flag(SettingKeys::hasSeenWelcome)) {
        m_state.setSection(Section::guide);
        settings().setFlag(SettingKeys::hasSeenWelcome, true);
    }
    // The first focus is the selected section's item: otherwise the first
    // item's focus ring would look chosen beside the selection.
    if (!focusWidget())
        m_sidebar->focusSection(m_state.section());
}

void ContentView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // The title bar's height is known only once the window manager has
    // framed the window: the first time, a frame past the screen's free
    // area is brought inside it, title bar first. On a screen as small as
    // the least window the screen wins over that least size.
    if (m_framed || !isWindow() || frameGeometry() == geometry() ||
        (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) || !screen())
        return;
    m_framed = true;
    const QRect free = screen()->availableGeometry();
    const int titleAndBorders = frameGeometry().height() - height();
    if (frameGeometry().height() > free.height()) {
        const int fits = free.height() - titleAndBorders;
        setMinimumHeight(std::min(minimumHeight(), fits));
        resize(width(), fits);
    }
    const QRect frame = frameGeometry();
    if (frame.top() < free.top() || frame.bottom() > free.bottom())
        move(frame.left(), std::max(free.top(), std::min(frame.top(), free.bottom() + 1 - frame.height())));
}

// ---- Task-board request ----

void ContentView::showTaskBoard(const TaskBoardRequest &request)
{
    if (request.projectID)
        m_state.setProject(ProjectFilter::project(*request.projectID));
    else if (!store().projects().isEmpty())
        m_state.setProject(ProjectFilter::project(store().projects().first().id));
    m_state.setSection(Section::tasks);

    const auto projectID = m_state.projectFilter().projectID();
    if (!projectID || !request.sourceEntryID)
        return;
    for (const Entry &entry : store().entries()) {
        if (entry.id == *request.sourceEntryID) {
            // The board opens on the card, once it shows.
            m_focusTask = TaskBoards(store()).taskFromNote(entry, *projectID);
            return;
        }
    }
}

} // namespace kesu
