#include "platform/secretcredentialstore.h"

#include <libsecret/secret.h>

namespace kesu {

namespace {

const SecretSchema *schema()
{
    static const SecretSchema s = {"org.kesu.Fetch",
                                   SECRET_SCHEMA_NONE,
                                   {
                                       {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                   },
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

QString describe(GError *error)
{
    const QString text = error && error->message ? QString::fromUtf8(error->message)
                                                 : QStringLiteral("The credential store did not answer.");
    if (error)
        g_error_free(error);
    return text;
}

} // namespace

SecretCredentialStore::SecretCredentialStore()
    : m_cancellable(g_cancellable_new())
{
}

SecretCredentialStore::~SecretCredentialStore()
{
    g_object_unref(m_cancellable);
}

void SecretCredentialStore::cancel()
{
    g_cancellable_cancel(m_cancellable);
}

CredentialStore::Lookup SecretCredentialStore::read()
{
    GError *error = nullptr;
    gchar *secret =
        secret_password_lookup_sync(schema(), m_cancellable, &error, "purpose", "pairing-token", nullptr);
    if (error) {
        if (secret)
            secret_password_free(secret);
        return {Status::failed, {}, describe(error)};
    }
    if (!secret)
        return {Status::absent, {}, {}};
    Lookup found{Status::found, QString::fromUtf8(secret), {}};
    secret_password_free(secret);
    return found;
}

bool SecretCredentialStore::write(const QString &secret, QString *description)
{
    GError *error = nullptr;
    const QByteArray utf8 = secret.toUtf8();
    const gboolean stored =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Kesu Fetch pairing code", utf8.constData(),
                                   m_cancellable, &error, "purpose", "pairing-token", nullptr);
    if (!stored || error) {
        *description = describe(error);
        return false;
    }
    return true;
}

} // namespace kesu
