#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace kesu {

// The answer to a request to recognise speech: granted, or refused and why.
struct SpeechAuthorization
{
    std::optional<QString> refusal; // none: granted

    bool granted() const { return !refusal; }
    static SpeechAuthorization grant() { return {}; }
    static SpeechAuthorization refuse(const QString &reason) { return {reason}; }
};

// Asks whether this program may recognise speech. The answer comes later, on
// whichever thread the system chooses, exactly once.
class SpeechAuthorizer
{
public:
    virtual ~SpeechAuthorizer() = default;
    virtual void requestAuthorization(std::function<void(SpeechAuthorization)> reply) = 0;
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
    void requestAuthorization(std::function<void(SpeechAuthorization)> reply) override;
};

class GrantingMicrophoneAccess : public MicrophoneAccess
{
public:
    void requestAccess(std::function<void(bool granted)> reply) override;
};

} // namespace kesu
