#pragma once

#include "journal/records.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace kesu {

class ContentView;

// The window's list of entry cards: latest first, each with its date, or
// the caller's text when there is nothing to list. Cards are made in
// batches as the list scrolls into view, so a long archive costs only what
// is on screen.
class EntryListing : public QWidget
{
    Q_OBJECT

public:
    EntryListing(ContentView &window, const QList<Entry> &entries, const QString &empty, QWidget *parent = nullptr);

    int totalCount() const { return int(m_entries.size()); }
    int builtCount() const { return m_built; }

    static constexpr int batch = 20;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void attach();
    void fillViewport();
    void buildNext();

    ContentView &m_window;
    QList<Entry> m_entries;
    QVBoxLayout *m_layout;
    QPointer<QScrollArea> m_scroll;
    int m_built = 0;
};

} // namespace kesu
