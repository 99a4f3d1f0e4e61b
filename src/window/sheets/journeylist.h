#pragma once

#include "journal/records.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QScrollArea;

namespace kesu {

class JourneyStep;
class PlainLabel;
class SymbolLabel;

// The steps of a journey as boxes one under the other. A thread can run to
// thousands of steps, so only the boxes near the visible part of the scroll
// area exist; the others are kept as heights.
class JourneyList : public QWidget
{
    Q_OBJECT

public:
    static constexpr int spacing = 16;

    explicit JourneyList(QScrollArea *area);

    QList<Entry> entries() const { return m_entries; }
    // Keeps the measured height of every step whose look did not change.
    void setEntries(const QList<Entry> &entries);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int measure(const Entry &entry) const;
    void relayout();
    void place();

    QScrollArea *m_area;
    QList<Entry> m_entries;
    QList<int> m_heights;
    QList<int> m_tops;
    int m_width = 0;
    QHash<qsizetype, JourneyStep *> m_bound;
    QList<JourneyStep *> m_spare;
    JourneyStep *m_probe;
    int m_fixedHeight[2] = {0, 0};
};

// One step of the journey: its type, text, date and whether it is archived.
class JourneyStep : public QWidget
{
    Q_OBJECT

public:
    explicit JourneyStep(QWidget *parent);

    const Entry &entry() const { return m_entry; }
    // Touches only what differs from what the step already shows.
    void showEntry(const Entry &entry, bool force = false);
    PlainLabel *textLabel() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SymbolLabel *m_kind;
    PlainLabel *m_text;
    PlainLabel *m_date;
    PlainLabel *m_archived;
    Entry m_entry;
};

} // namespace kesu
