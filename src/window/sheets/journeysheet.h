#pragma once

#include "journal/records.h"

#include <QDialog>
#include <QList>

namespace kesu {

class JourneyList;
class Store;

// The read-only sheet of an idea's journey: the chain of entries that led to
// the entry, then every later step, redrawn whenever the journal changes.
// It keeps its own copy of the entry; being window-modal, nothing edits that
// entry while it is open.
class JourneySheet : public QDialog
{
    Q_OBJECT

public:
    JourneySheet(Store &store, const Entry &entry, QWidget *parent = nullptr);

    // The entries of the journey, in order.
    QList<Entry> shown() const;

    // Draws the journey again from the store at once (a store change does so
    // on the next turn of the event loop).
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRefresh();

    Store &m_store;
    const Entry m_entry;
    JourneyList *m_list;
    bool m_refreshPending = false;
};

} // namespace kesu
