/*
 * Grants both permissions through a zero-delay single shot, so the reply runs on a later turn of
 * the event loop, never inside the request.
 */
#include "platform/speech/dictationpermissions.h"

#include <QTimer>

namespace kesu {

void GrantingSpeechAuthorizer::requestAuthorization(std::function<void(SpeechAuthorization)> reply)
{
    QTimer::singleShot(0, [reply = std::move(reply)] { reply(SpeechAuthorization::grant()); });
}

void GrantingMicrophoneAccess::requestAccess(std::function<void(bool granted)> reply)
{
    QTimer::singleShot(0, [reply = std::move(reply)] { reply(true); });
}

} // namespace kesu
