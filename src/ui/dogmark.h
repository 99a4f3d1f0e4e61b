#pragma once

#include <QLabel>

namespace kesu {

// The mascot: the dog-face emoji at a size in points, nothing else.
class DogMark : public QLabel
{
    Q_OBJECT

public:
    static constexpr qreal defaultSize = 54;

    explicit DogMark(qreal size = defaultSize, QWidget *parent = nullptr);

    qreal size() const { return m_size; }

private:
    qreal m_size;
};

} // namespace kesu
