#pragma once

#include "platform/credentialstore.h"

namespace kesu {

// The desktop's Secret Service (libsecret): one item of the schema
// "org.kesu.Fetch" with the attribute purpose = "pairing-token", in the
// default collection. Calls block the calling thread until the service
// answers, which for unlock() and write() includes any prompt it shows, or
// until stop is requested.
class SecretCredentialStore : public CredentialStore
{
public:
    Lookup read(std::stop_token stop) override;
    Lookup unlock(std::stop_token stop) override;
    bool write(const QString &secret, QString *description, std::stop_token stop) override;
};

} // namespace kesu
