#pragma once

#include "platform/credentialstore.h"

typedef struct _GCancellable GCancellable;

namespace kesu {

// The desktop's Secret Service (libsecret): one item of the schema
// "org.kesu.Fetch" with the attribute purpose = "pairing-token", in the
// default collection. Calls block the calling thread until the service
// answers, which includes any unlock prompt it shows, or until cancel().
class SecretCredentialStore : public CredentialStore
{
public:
    SecretCredentialStore();
    ~SecretCredentialStore() override;
    SecretCredentialStore(const SecretCredentialStore &) = delete;
    SecretCredentialStore &operator=(const SecretCredentialStore &) = delete;

    Lookup read() override;
    bool write(const QString &secret, QString *description) override;
    void cancel() override;

private:
    GCancellable *m_cancellable;
};

} // namespace kesu
