#include "ui/dogmark.h"

#include "ui/look.h"

#include <cmath>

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

} // namespace kesu
