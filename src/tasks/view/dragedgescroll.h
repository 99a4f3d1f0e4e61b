#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>

class QAbstractScrollArea;
class QWidget;

namespace kesu {

// Scrolls an area while a drag of one format lingers near its viewport's
// edges, so a dragged card can reach what lies out of sight: slow at the
// zone's inner border, faster the nearer the edge, fastest only at it. It stops when the pointer moves away, leaves or drops.
// Drag events go to the deepest widget that takes drops, never to the area,
// so it watches them application-wide and keeps those inside the viewport.
class DragEdgeScroll : public QObject
{
    Q_OBJECT

public:
    static constexpr int margin = 40;
    // The most the area moves in one tick, with the pointer at the very edge.
    static constexpr int fastestStep = 24;

    DragEdgeScroll(QAbstractScrollArea *area, QString format, QObject *parent = nullptr);
    ~DragEdgeScroll() override;

    // How far one tick moves along an axis of `length` for a pointer at
    // `at`: nothing away from the margins; one pixel at a margin's inner
    // border, growing with the square of the depth to fastestStep at the edge.
    static int stepFor(int at, int length);

    bool scrolling() const { return m_timer.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool inViewport(QObject *watched) const;
    void aim(const QPoint &inViewport);
    void step();

    QPointer<QAbstractScrollArea> m_area;
    QString m_format;
    QTimer m_timer;
    QPoint m_step;
    bool m_viewportTookDrops = false;
};

} // namespace kesu
