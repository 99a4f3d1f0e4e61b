#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

namespace kesu {

// The application-wide notification centre: a poster names the notification
// and hands any value as its object; every listener hears every post and
// must check both the name and the object's type, since anyone may post.
// Main thread only.
class Notifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The one centre of the process, made on first use.
    static Notifier &defaultCenter();

    void post(const QString &name, const QVariant &object = {});

Q_SIGNALS:
    void posted(const QString &name, const QVariant &object);
};

} // namespace kesu
