#pragma once

#include "platform/alerts.h"

#include <QList>

namespace kesu {

// Records every alert and answers the queued indices (then 0).
class FakeAlerts : public Alerts
{
public:
    QList<Alert> shown;
    QList<int> answers;

    int run(const Alert &alert) override
    {
        shown.append(alert);
        return answers.isEmpty() ? 0 : answers.takeFirst();
    }
};

} // namespace kesu
