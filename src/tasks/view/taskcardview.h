#pragma once

#include "journal/taskboard.h"

#include <QPoint>
#include <QWidget>

class QDropEvent;

namespace kesu {

// Takes a drag or drop that carries a task card as a move and refuses any
// other; true when taken. Every drop target of the board answers alike.
bool acceptCardMove(QDropEvent *event);

// One card of a list, painted in one widget: handle, title, details, footer
// and menu button. Its height is measured when its card changes and kept, so
// a board of thousands of cards lays out without measuring text again.
// Keyboard: Return or Space opens the editor, the Menu key or Shift+F10 the
// card's menu. Assistive technology finds it as an item of its list, named
// by its title, with the same two actions.
class TaskCardView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int cardWidth = 214;

    explicit TaskCardView(const TaskCard &card, QWidget *parent = nullptr);

    const TaskCard &card() const { return m_card; }
    // Measures again only when something drawn changed.
    void setCard(const TaskCard &card);
    int cardHeight() const { return m_height; }

    QRect handleRect() const;
    QRect titleRect() const;
    QRect menuRect() const;
    QWidget *handle() const { return m_handle; }

    // The row's transition: drawn at this opacity and scale about its centre.
    qreal opacity() const { return m_opacity; }
    qreal scale() const { return m_scale; }
    void setAppearance(qreal opacity, qreal scale);

    // While a picture of it travels here from another list, it draws nothing.
    void setTravelling(bool on);
    bool travelling() const { return m_travelling; }

    // While this card's drag runs, its widget must outlive the drag: a
    // refresh that drops the card calls dispose(), which waits for the drag.
    void dispose();
    bool dragging() const { return m_dragging; }

    // What a click on the title and one on the menu button do; also the
    // card's keys and its accessible actions.
    void openEditor();
    void openMenu();

    // The title as drawn, with no limit; the details at most three lines,
    // the last elided when cut. Long words break where they must.
    QStringList titleLines() const;
    QStringList detailLines() const;

Q_SIGNALS:
    void editRequested();
    void menuRequested(const QPoint &globalPos);
    // A drag of this card is about to start (pressed on the card or its
    // handle and moved far enough).
    void dragStarting();
    // A card drag entered (true) or left (false) this card, or dropped on it (false).
    void dropHover(bool inside);
    // The bytes of a card dropped on this card, copied from the drop.
    void dropped(const QByteArray &data);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void measure();
    void startDrag();

    TaskCard m_card;
    QWidget *m_handle;
    int m_height = 0;
    int m_titleHeight = 0;
    int m_detailsHeight = 0;
    qreal m_opacity = 1;
    qreal m_scale = 1;
    QPoint m_pressPos;
    bool m_pressed = false;
    bool m_travelling = false;
    bool m_dragging = false;
    bool m_disposed = false;
};

} // namespace kesu
