#pragma once

#include "journal/taskboard.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QTimer>
#include <QUuid>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace kesu {

class TaskCardView;

// The end of a list: a drop place as wide as the cards, with its hint.
class TaskEndZone : public QWidget
{
    Q_OBJECT

public:
    explicit TaskEndZone(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setEmpty(bool empty);
    int zoneHeight() const { return m_height; }

Q_SIGNALS:
    void dropHover(bool inside);
    void dropped(const QByteArray &data);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QString m_text;
    int m_height = 0;
};

// The cards of one list, stacked by hand rather than by a layout: each card
// keeps its measured height, so a change places the cards again without
// measuring any. Cards that change place travel there on the board's spring;
// cards that come and go scale and fade.
class TaskCardsArea : public QWidget
{
    Q_OBJECT

public:
    static constexpr int areaWidth = 218;
    static constexpr int minimumHeight = 340;

    explicit TaskCardsArea(QWidget *parent = nullptr);

    // Shows these cards in this order. Cards already shown keep their widget
    // and are only told of a change; new ones come in, missing ones leave.
    // The first call places everything at once.
    void setCards(const QList<TaskCard> &cards, const std::optional<QUuid> &lifted);

    TaskCardView *cardView(const QUuid &id) const { return m_views.value(id); }
    // The shown cards' widgets, top to bottom (leaving ones excluded).
    QList<TaskCardView *> cardViews() const;
    TaskEndZone *endZone() const { return m_endZone; }
    // Where a card settles once its motion ends.
    QRect targetRect(const QUuid &id) const;
    bool moving() const { return m_timer.isActive(); }

    // The drop indicator: a bar in the gap above this card.
    std::optional<QUuid> dropBefore() const { return m_dropBefore; }
    void setDropBefore(const std::optional<QUuid> &cardID);
    qreal indicatorOpacity() const { return m_indicatorOpacity; }

    QSize sizeHint() const override { return {areaWidth, m_height}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // A card's widget was made; the list wires its signals.
    void cardAdded(TaskCardView *view);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Motion
    {
        QPoint from;
        QPoint to;
        qreal startOpacity = 1;
        qreal endOpacity = 1;
        qreal startScale = 1;
        qreal endScale = 1;
        double start = 0;
        bool leaving = false;
    };

    void place(bool animate);
    void tick();
    double now() const;

    QList<QUuid> m_order;
    QHash<QUuid, TaskCardView *> m_views;
    QHash<QUuid, QRect> m_targets;
    QHash<TaskCardView *, Motion> m_motions;
    TaskEndZone *m_endZone;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_height = minimumHeight;
    bool m_built = false;
    std::optional<QUuid> m_dropBefore;
    QRect m_indicator;
    qreal m_indicatorOpacity = 0;
    QVariantAnimation *m_indicatorFade;
};

} // namespace kesu
