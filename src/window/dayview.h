#pragma once

#include "journal/records.h"
#include "window/windowpage.h"

#include <QPointer>

class QBoxLayout;

namespace kesu {

class FetchedBanner;

// The window's page for "Your day", "History" and any unknown section: the
// banner of fetched excerpts, the empty-day block, the day's threads, what
// was planned and what unfolded, the next thread day and the summary.
class DayView : public WindowPage
{
    Q_OBJECT

public:
    explicit DayView(ContentView &window, QWidget *parent = nullptr);

    void refresh() override;
    void setCompact(bool compact) override;

    // One column of the page: a title, its add button composing the kind, a
    // hint when empty, then the cards.
    QWidget *column(const QString &title, const QList<Entry> &entries, Kind kind, QWidget *parent);

private:
    void updateBanner();

    bool m_compact = false;
    QPointer<QBoxLayout> m_columns;
    QPointer<FetchedBanner> m_banner;
    bool m_bannerQueued = false;
};

} // namespace kesu
