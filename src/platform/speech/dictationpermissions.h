#pragma once

#include <functional>

namespace kesu {

// The answers a speech-recognition authorisation request can give.
enum class SpeechAuthorizationStatus { NotDetermined, Denied, Restricted, Authorized };

// Asks whether this program may recognise speech. The answer comes later, on
// whichever thread the system chooses, exactly once.
class SpeechAuthorizer
{
public:
    virtual ~SpeechAuthorizer() = default;
    virtual void requestAuthorization(std::function<void(SpeechAuthorizationStatus)> reply) = 0;
};

// Asks whether this program may record from the microphone. Same contract.
class MicrophoneAccess
{
public:
    virtual ~MicrophoneAccess() = default;
    virtual void requestAccess(std::function<void(bool granted)> reply) = 0;
};

// The desktop has no such permissions: both grant, but still answer later
// (one turn of the caller's event loop), as a system dialog would.
class GrantingSpeechAuthorizer : public SpeechAuthorizer
{
public:
    void requestAuthorization(std::function<void(SpeechAuthorizationStatus)> reply) override;
};

class GrantingMicrophoneAccess : public MicrophoneAccess
{
public:
    void requestAccess(std::function<void(bool granted)> reply) override;
};

} // namespace kesu
