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
    // A search, not secret_password_lookup: that answers "nothing" when the
    // user dismisses the unlock prompt, though the token is there, and a new
    // one would then be made and stored over it.
    GError *error = nullptr;
    GHashTable *attributes = secret_attributes_build(schema(), "purpose", "pairing-token", nullptr);
    // Without SECRET_SEARCH_ALL an item left locked is not answered at all.
    GList *items = secret_service_search_sync(
        nullptr, schema(), attributes,
        SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), m_cancellable,
        &error);
    g_hash_table_unref(attributes);
    Lookup lookup{Status::absent, {}, {}};
    if (error)
        lookup = {Status::failed, {}, describe(error)};
    // The first item the keyring could open; a token it holds locked
    // still counts as one that could not be read.
    for (GList *it = items; it; it = it->next) {
        SecretItem *item = SECRET_ITEM(it->data);
        SecretValue *value = secret_item_get_locked(item) ? nullptr : secret_item_get_secret(item);
        if (!value) {
            lookup = {Status::failed, {}, QStringLiteral("The keyring is locked.")};
            continue;
        }
        gsize size = 0;
        const gchar *bytes = secret_value_get(value, &size);
        lookup = {Status::found, QString::fromUtf8(bytes, qsizetype(size)), {}};
        secret_value_unref(value);
        break;
    }
    g_list_free_full(items, g_object_unref);
    return lookup;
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
