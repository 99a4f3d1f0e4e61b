#pragma once

#include "journal/taskboard.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace kesu {

template<typename Key>
class FocusKeeper;
class Store;

// The board's archived cards under their heading, each row with a
// "Restore" that brings its card back; "Nothing archived yet." when there
// are none. The rows are made anew at each rebuild(), and the focus stays on
// the same row's "Restore", else the next row's, else the one before's,
// else on the first named control of `fallback` (the page).
class ArchivedTasksView : public QWidget
{
    Q_OBJECT

public:
    ArchivedTasksView(Store &store, QWidget *fallback, QWidget *parent = nullptr);

    void rebuild(const TaskBoard &board);

protected:
    bool focusNextPrevChild(bool next) override;

private:
    FocusKeeper<QString> rowFocus();

    Store &m_store;
    QWidget *m_fallback;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_rows;
    // While old rows go, the focus they had must not pass on (and scroll the
    // page after it): the rebuild places it.
    bool m_holdingFocus = false;
};

} // namespace kesu
