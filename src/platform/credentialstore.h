#pragma once

#include <QString>

namespace kesu {

// The user's credential store, holding one secret of the application (the
// Fetch pairing token). Finding nothing and failing to look are different
// answers: only the first may be answered by making a new secret. Reading
// and writing may block for as long as the store shows a prompt, so they
// are called off the main thread (CredentialWorker).
class CredentialStore
{
public:
    enum class Status { found, absent, failed };
    struct Lookup
    {
        Status status = Status::absent;
        QString secret;      // when found
        QString description; // when failed
    };

    virtual ~CredentialStore() = default;
    virtual Lookup read() = 0;
    // Replaces the stored secret. False with *description when the store
    // refused it.
    virtual bool write(const QString &secret, QString *description) = 0;
    // From any thread: the call in progress gives up as soon as it can, and
    // so may every later one.
    virtual void cancel() {}
};

} // namespace kesu
