#pragma once

#include <QLabel>
#include <QPixmap>

namespace kesu {

// The mascot: the dog-face emoji at a size in points, nothing else. After
// its first paint it is painted from a picture of the label's own drawing,
// made on the next turn: the emoji is a colour picture in its font, decoded
// anew each time its text is shaped or drawn, and every page shown again
// repaints it.
class DogMark : public QLabel
{
    Q_OBJECT

public:
    static constexpr qreal defaultSize = 54;

    explicit DogMark(qreal size = defaultSize, QWidget *parent = nullptr);

    qreal size() const { return m_size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // What the drawing depends on; another of these draws it anew.
    struct Drawn
    {
        QSize size;
        qreal ratio = 0;
        QString text;
        QFont font;
        qint64 palette = 0;
        bool enabled = false;
        Qt::Alignment alignment;
        QMargins margins;
        int margin = 0;
        int indent = 0;
        bool operator==(const Drawn &) const = default;
    };
    Drawn drawn() const;
    void draw();

    qreal m_size;
    // The picture, and what it was drawn for.
    QPixmap m_picture;
    Drawn m_drawn;
    bool m_drawing = false;
    bool m_drawQueued = false;
};

} // namespace kesu
