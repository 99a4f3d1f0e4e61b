#pragma once

#include "journal/records.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace kesu {

class ContentView;

// A column of entry cards in the order given. A few are made at once and
// the rest as the column nears the visible part of the window's scroll
// area (or as the keyboard focus reaches the last ones), so a busy day
// costs what is on screen.
class CardStack : public QWidget
{
    Q_OBJECT

public:
    CardStack(ContentView &window, const QList<Entry> &entries, bool showDate, QWidget *parent = nullptr);

    int totalCount() const { return int(m_entries.size()); }
    int builtCount() const { return m_built; }

    static constexpr int firstBatch = 12;
    static constexpr int batch = 24;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void attach();
    void fillViewport();
    void build(int count);

    ContentView &m_window;
    QList<Entry> m_entries;
    bool m_showDate;
    QVBoxLayout *m_layout;
    QPointer<QScrollArea> m_scroll;
    int m_built = 0;
};

} // namespace kesu
