#include "platform/speech/dictationpermissions.h"

#include <QTimer>

namespace kesu {

void GrantingSpeechAuthorizer::requestAuthorization(std::function<void(SpeechAuthorizationStatus)> reply)
{
    QTimer::singleShot(0, [reply = std::move(reply)] { reply(SpeechAuthorizationStatus::Authorized); });
}

void GrantingMicrophoneAccess::requestAccess(std::function<void(bool granted)> reply)
{
    QTimer::singleShot(0, [reply = std::move(reply)] { reply(true); });
}

} // namespace kesu
