#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

namespace kesu {

class TaskCardView;

// A card on its way from one list to another: drawn above every list while
// it follows the board's spring from where it stood to where it lands; the
// real card in the receiving list shows once it has arrived.
class CardTravel : public QWidget
{
    Q_OBJECT

public:
    explicit CardTravel(QWidget *parent);

    // From a rectangle in this widget's parent to the card's place.
    void start(const QPixmap &picture, const QRect &from, TaskCardView *to);
    bool travelling() const { return m_timer.isActive(); }
    QRect currentRect() const { return m_current; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void tick();
    void finish();

    QPixmap m_picture;
    QRect m_from;
    QRect m_current;
    QPointer<TaskCardView> m_to;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

} // namespace kesu
