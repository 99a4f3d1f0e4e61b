#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kesu {

// A modal alert: a message, an informative text and its buttons in order;
// the first is the default one.
struct Alert
{
    QString message;
    QString informative;
    QStringList buttons;

    friend bool operator==(const Alert &, const Alert &) = default;
};

// Shows alerts and waits for them. run() answers the index of the button
// that ended the alert, or -1 when it was closed otherwise.
class Alerts
{
public:
    virtual ~Alerts() = default;
    virtual int run(const Alert &alert) = 0;
};

} // namespace kesu
