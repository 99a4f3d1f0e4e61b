#pragma once

#include "platform/alerts.h"

namespace kesu {

// Alerts as application-modal message boxes.
class MessageBoxAlerts : public Alerts
{
public:
    int run(const Alert &alert) override;
};

} // namespace kesu
