#pragma once

#include "ui/widgets.h"

#include <QDialog>

class QBoxLayout;
class QKeyEvent;
class QPushButton;

namespace kesu {

class PlainLabel;
class Store;

// What the board's sheets have in common: window-modal; the store's error
// in red where the sheet places it, shown while the store has one (an older
// error too, from the start); "Cancel", which rejects; and one path for each
// key. Escape closes the sheet as "Cancel" does, from whichever control has
// the focus. Return and Enter never reach a button: they go to
// returnPressed(), where each sheet decides what, if anything, they confirm.
class TaskSheet : public QDialog
{
    Q_OBJECT

public:
    PlainLabel *errorLabel() const { return m_error; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    explicit TaskSheet(Store &store, QWidget *parent = nullptr);

    Store &store() const { return m_store; }

    // Places the error label in column, `width` wide when given (it wraps);
    // each sheet does so once, where its error belongs.
    void addErrorLabel(QBoxLayout *column, int width = 0);
    // Adds the closing row, "Cancel" at the left and `confirm` at the right,
    // and returns the confirming button for the sheet to wire.
    QPushButton *addButtons(QBoxLayout *column, const QString &confirm, ButtonStyle confirmStyle);

    // Return or Enter, wherever the focus is in the sheet. None confirms by default.
    virtual void returnPressed(const QKeyEvent &event);
    static bool isReturn(const QKeyEvent &event);

    void keyPressEvent(QKeyEvent *event) override;

private:
    void refreshError();

    Store &m_store;
    PlainLabel *m_error;
    QPushButton *m_cancel = nullptr;
};

} // namespace kesu
