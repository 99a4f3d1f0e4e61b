#pragma once

#include "platform/credentialstore.h"

namespace kesu {

// Holds the secret in memory; a test sets what it answers.
class FakeCredentialStore : public CredentialStore
{
public:
    Status status = Status::absent;
    QString secret;
    bool refuseWrites = false;
    int reads = 0;
    int writes = 0;

    Lookup read() override
    {
        ++reads;
        if (status == Status::failed)
            return {Status::failed, {}, QStringLiteral("The keyring could not be reached.")};
        return {status, status == Status::found ? secret : QString(), {}};
    }
    bool write(const QString &value, QString *description) override
    {
        ++writes;
        if (refuseWrites) {
            *description = QStringLiteral("The keyring refused the secret.");
            return false;
        }
        secret = value;
        status = Status::found;
        return true;
    }
};

} // namespace kesu
