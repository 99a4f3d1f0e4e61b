#pragma once

#include <QString>

namespace kesu {

// The user's credential store, holding one secret of the application (the
// Fetch pairing token). Finding nothing and failing to look are different
// answers: only the first may be answered by making a new secret.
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
};

} // namespace kesu
