#include "ui/dogmark.h"

#include "ui/look.h"

#include <QPainter>

#include <cmath>
#include <utility>

namespace kesu {

DogMark::DogMark(qreal size, QWidget *parent)
    : QLabel(QString::fromUcs4(U"\U0001F436"), parent)
    , m_size(size)
{
    setObjectName(QStringLiteral("dogMark"));
    setTextFormat(Qt::PlainText);
    setFont(systemFont(int(std::lround(size))));
    setAlignment(Qt::AlignCenter);
    // Screen readers would otherwise read out the emoji's own name.
    setAccessibleName(QStringLiteral("Your trusted idea companion"));
}

DogMark::Drawn DogMark::drawn() const
{
    return {QWidget::size(), devicePixelRatioF(), text(),   font(),  palette().cacheKey(), isEnabled(),
            alignment(),     contentsMargins(),   margin(), indent()};
}

void DogMark::paintEvent(QPaintEvent *event)
{
    if (m_drawing || drawn() != m_drawn) {
        QLabel::paintEvent(event);
        // A widget cannot render itself while it paints.
        if (!m_drawing && !std::exchange(m_drawQueued, true))
            QMetaObject::invokeMethod(this, &DogMark::draw, Qt::QueuedConnection);
        return;
    }
    QPainter(this).drawPixmap(0, 0, m_picture);
}

void DogMark::draw()
{
    m_drawQueued = false;
    const Drawn now = drawn();
    if (now == m_drawn || !isVisible())
        return;
    // The label's own drawing on a clear picture: laid on the page, it gives
    // the pixels drawn there.
    QPixmap picture(now.size * now.ratio);
    picture.setDevicePixelRatio(now.ratio);
    picture.fill(Qt::transparent);
    m_drawing = true;
    render(&picture, QPoint(), QRegion(), RenderFlags());
    m_drawing = false;
    m_picture = picture;
    m_drawn = now;
}

} // namespace kesu
