#pragma once

#include "platform/credentialstore.h"

namespace kesu {

// The desktop's Secret Service (libsecret): one item of the schema
// "org.kesu.Fetch" with the attribute purpose = "pairing-token", in the
// default collection. Calls block the calling thread until the service
// answers, which includes any unlock prompt it shows.
class SecretCredentialStore : public CredentialStore
{
public:
    Lookup read() override;
    bool write(const QString &secret, QString *description) override;
};

} // namespace kesu
