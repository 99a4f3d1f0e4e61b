#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace kesu {

// Draws a ring on the button or picker that has the keyboard focus inside
// one widget, unless its shared look draws one already (drawsFocusRing):
// the style frames a picker or a check box only after a Tab key press. The
// ring is a child of the focused control, above what it draws and blind to
// the mouse, so it moves and goes with the control.
class FocusRing : public QObject
{
    Q_OBJECT

public:
    // Rings the controls below `scope`, for as long as `scope` lives.
    explicit FocusRing(QWidget *scope);

    // The ring shown now; none while the focus is elsewhere.
    QWidget *ring() const { return m_ring; }

private:
    void follow(QWidget *focus);

    QWidget *m_scope;
    QPointer<QWidget> m_ring;
};

} // namespace kesu
