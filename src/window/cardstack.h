#pragma once

#include "journal/records.h"
#include "window/lazycolumn.h"

#include <QList>

class QVBoxLayout;

namespace kesu {

class ContentView;

// A column of entry cards in the order given. A few are made at once and
// the rest as the column nears the visible part of the window's scroll
// area (or as the keyboard focus reaches the last ones), so a busy day
// costs what is on screen.
class CardStack : public LazyColumn
{
    Q_OBJECT

public:
    CardStack(ContentView &window, const QList<Entry> &entries, bool showDate, QWidget *parent = nullptr);

    int totalCount() const override { return int(m_entries.size()); }
    int builtCount() const override { return m_built; }

    static constexpr int firstBatch = 12;
    static constexpr int batch = 24;

protected:
    bool event(QEvent *event) override;
    void buildNext() override { build(batch); }
    int filledHeight() const override;

private:
    void build(int count);

    ContentView &m_window;
    QList<Entry> m_entries;
    bool m_showDate;
    QVBoxLayout *m_layout;
    int m_built = 0;
};

} // namespace kesu
