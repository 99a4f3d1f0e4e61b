#pragma once

#include <QString>

#include <stop_token>

namespace kesu {

// The user's credential store, holding one secret of the application (the
// Fetch pairing token). Finding nothing and failing to look are different
// answers: only the first may be answered by making a new secret, and a
// secret the store keeps locked is not missing either. Calls may block (a
// store that does not answer, or a prompt), so they are made off the main
// thread (CredentialWorker); each gives up as soon as it can once stop is
// requested.
class CredentialStore
{
public:
    enum class Status { found, absent, locked, failed };
    struct Lookup
    {
        Status status = Status::absent;
        QString secret;      // when found
        QString description; // when failed
    };

    virtual ~CredentialStore() = default;
    // Looks without asking the user anything: locked when a secret may be
    // there but only the user can open it.
    virtual Lookup read(std::stop_token stop) = 0;
    // Asks the user to open what read() found locked (an unlock prompt, for
    // as long as the user takes), then reads again: still locked when the
    // user declined.
    virtual Lookup unlock(std::stop_token stop) = 0;
    // Replaces the stored secret. False with *description when the store
    // refused it.
    virtual bool write(const QString &secret, QString *description, std::stop_token stop) = 0;
};

} // namespace kesu
