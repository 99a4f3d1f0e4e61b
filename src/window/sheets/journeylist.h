#pragma once

#include "journal/records.h"

#include <QAccessible>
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
//
// The keyboard reaches the steps as one stop: the arrow keys, Home, End,
// Page Up and Page Down go from step to step, bringing each into view. A
// screen reader hears a list of every step, made or not, so that a step's
// place counts all of them.
class JourneyList : public QWidget
{
    Q_OBJECT

public:
    static constexpr int spacing = 16;

    explicit JourneyList(QScrollArea *area);
    ~JourneyList() override;

    QList<Entry> entries() const { return m_entries; }
    // Keeps the measured height of every step whose look did not change.
    void setEntries(const QList<Entry> &entries);

    // The step the keyboard is on, and the focus given to it.
    qsizetype current() const { return m_current; }
    void focusCurrent();

    // For the list's accessibility interface: a step as a screen reader
    // meets it, and the place of one.
    QAccessibleInterface *item(qsizetype index);
    qsizetype indexOf(const QAccessibleInterface *item) const;
    // Where a step's box is, or would be, in the list.
    QRect boxOf(qsizetype index) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int measure(const Entry &entry) const;
    void relayout();
    void place();
    // Makes the step the keyboard's, in view, and gives it the focus.
    void setCurrent(qsizetype index);
    void forgetUnbuiltItems();

    QScrollArea *m_area;
    QList<Entry> m_entries;
    QList<int> m_heights;
    QList<int> m_tops;
    int m_width = 0;
    QHash<qsizetype, JourneyStep *> m_bound;
    QList<JourneyStep *> m_spare;
    JourneyStep *m_probe;
    int m_fixedHeight[2] = {0, 0};
    qsizetype m_current = 0;
    // What a screen reader holds of the steps not built now.
    QHash<qsizetype, QAccessible::Id> m_unbuilt;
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
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    SymbolLabel *m_kind;
    PlainLabel *m_text;
    PlainLabel *m_date;
    PlainLabel *m_archived;
    Entry m_entry;
};

} // namespace kesu
