/*
 * Keeps one centre per process and turns each post into a single posted signal.
 */
#include "platform/notifier.h"

namespace kesu {

Notifier &Notifier::defaultCenter()
{
    static Notifier center;
    return center;
}

void Notifier::post(const QString &name, const QVariant &object)
{
    Q_EMIT posted(name, object);
}

} // namespace kesu
