#pragma once

#include <QObject>

namespace kesu {

// The desktop's accessibility wish for less motion. Where the desktop says
// nothing, motion stays on.
class MotionPreference : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool reduceMotion() const = 0;

Q_SIGNALS:
    // Only when the answer changes.
    void reduceMotionChanged(bool reduce);
};

} // namespace kesu
