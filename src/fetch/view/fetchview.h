#pragma once

#include "fetch/fetchrecords.h"
#include "fetch/view/fetchedreview.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace kesu {

class DisclosureButton;
class FetchService;
class FetchSetupPanel;
template <typename Key> class FocusKeeper;
class PlainLabel;
class Store;
class UrlOpener;

// The window's "Fetch" section: the setup panel (the receiver's switches,
// the sources, the pairing code and the coding agent's hook), then one card
// per pending excerpt and the handled ones under "Earlier fetches". It keeps no Fetch
// state of its own: it shows what the service publishes, on the next turn
// of the event loop after a change (a Dismiss must not delete its own
// button while it is being clicked), and changes it only through the
// service.
class FetchView : public QWidget
{
    Q_OBJECT

public:
    FetchView(FetchService &fetch, Store &store, UrlOpener &opener, QWidget *parent = nullptr);

    // The excerpt whose review sheet is open.
    const std::optional<FetchedIdea> &reviewing() const { return m_reviewing; }
    FetchedReview *sheet() const { return m_sheet; }
    bool showHistory() const { return m_showHistory; }
    void setShowHistory(bool show);

    // "Review & keep": opens the sheet on a copy of the excerpt.
    void review(const FetchedIdea &idea);
    // Back to how a new page starts: "Earlier fetches" closed, no review
    // sheet. The window keeps the page between visits and calls it as the
    // user leaves.
    void startAfresh();
    // Runs a queued refresh now (tests and the benchmark); a long inbox
    // makes the rest of its cards on the following turns.
    void refreshNow();

    // Cards made per turn of the event loop.
    static constexpr int cardBatch = 20;

    // The cards shown, newest capture first, and the rows of "Earlier fetches".
    QList<QWidget *> cards() const;
    QList<QWidget *> historyRows() const;

protected:
    bool focusNextPrevChild(bool next) override;

private:
    // The parts of the page a refresh rebuilds.
    enum Refresh { RefreshSetup = 1, RefreshInbox = 2, RefreshMenu = 4 };

    void build();
    void queueRefresh(int parts);
    void refreshInbox();
    void placeCards();
    // Keeps the focus on the cards by excerpt: the same button of the same
    // card, else of the next card, else of the one before, else the page.
    FocusKeeper<QString> cardFocus();
    void refreshHistory();
    void orderFocus(const QList<QPointer<QWidget>> &order, qsizetype from);
    QWidget *makeCard(const FetchedIdea &idea);
    QWidget *makeHistoryRow(const FetchedIdea &idea, QWidget *parent);

    FetchService &m_fetch;
    Store &m_store;
    UrlOpener &m_opener;

    std::optional<FetchedIdea> m_reviewing;
    QPointer<FetchedReview> m_sheet;
    bool m_showHistory = false;

    FetchSetupPanel *m_setup = nullptr;
    PlainLabel *m_title = nullptr;
    PlainLabel *m_empty = nullptr;
    QWidget *m_cardColumn = nullptr;
    QVBoxLayout *m_cardLayout = nullptr;
    QList<FetchedIdea> m_pending;
    // Cards by excerpt id, with the record each shows; an unchanged one stays.
    QHash<QString, std::pair<FetchedIdea, QPointer<QWidget>>> m_cards;
    QList<QPointer<QWidget>> m_cardOrder;
    DisclosureButton *m_historyToggle = nullptr;
    QWidget *m_historyColumn = nullptr;
    QPointer<QWidget> m_historyRows;

    int m_dirty = 0;
    bool m_queued = false;
    bool m_placeQueued = false;
    // While cards change, one leaving with the focus must not pass it on
    // (and scroll the page after it): the refresh places it.
    bool m_holdingFocus = false;
};

} // namespace kesu
