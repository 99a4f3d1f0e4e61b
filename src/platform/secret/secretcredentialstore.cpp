#include "platform/secret/secretcredentialstore.h"

#include <libsecret/secret.h>

#include <memory>

namespace kesu {

namespace {

constexpr const char *schemaName = "org.kesu.Fetch";

const SecretSchema *schema()
{
    static const SecretSchema s = {schemaName,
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

// The same item, found by its purpose alone: gnome-keyring knows no schema
// name of an item in a keyring still locked since it was loaded, so a search
// that names the schema passes over exactly the item that must not be
// mistaken for missing.
const SecretSchema *purposeOnly()
{
    static const SecretSchema s = [] {
        SecretSchema loose = *schema();
        loose.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        return loose;
    }();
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

// A GCancellable of one call, cancelled once stop is requested.
class Cancellable
{
public:
    explicit Cancellable(const std::stop_token &stop)
        : m_cancellable(g_cancellable_new(), g_object_unref)
        , m_onStop(stop, [c = m_cancellable.get()] { g_cancellable_cancel(c); })
    {
    }
    GCancellable *get() const { return m_cancellable.get(); }

private:
    std::unique_ptr<GCancellable, decltype(&g_object_unref)> m_cancellable;
    std::stop_callback<std::function<void()>> m_onStop;
};

bool ours(SecretItem *item)
{
    GHashTable *attributes = secret_item_get_attributes(item);
    const auto *name = static_cast<const char *>(g_hash_table_lookup(attributes, "xdg:schema"));
    const bool same = name && qstrcmp(name, schemaName) == 0;
    g_hash_table_unref(attributes);
    return same;
}

// Every item with the token's purpose, locked ones too (their attributes
// are not known yet), with their secrets when open.
CredentialStore::Lookup search(SecretSearchFlags flags, GCancellable *cancellable)
{
    using Status = CredentialStore::Status;
    GError *error = nullptr;
    GHashTable *attributes = secret_attributes_build(purposeOnly(), "purpose", "pairing-token", nullptr);
    GList *items = secret_service_search_sync(nullptr, purposeOnly(), attributes,
                                              SecretSearchFlags(flags | SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                              cancellable, &error);
    g_hash_table_unref(attributes);
    if (error)
        return {Status::failed, {}, describe(error)};
    CredentialStore::Lookup lookup{Status::absent, {}, {}};
    for (GList *it = items; it; it = it->next) {
        SecretItem *item = SECRET_ITEM(it->data);
        if (secret_item_get_locked(item)) {
            lookup = {Status::locked, {}, QStringLiteral("The keyring is locked.")};
            continue;
        }
        if (!ours(item))
            continue;
        SecretValue *value = secret_item_get_secret(item);
        if (!value)
            continue;
        gsize size = 0;
        const gchar *bytes = secret_value_get(value, &size);
        lookup = {Status::found, QString::fromUtf8(bytes, qsizetype(size)), {}};
        secret_value_unref(value);
        break;
    }
    g_list_free_full(items, g_object_unref);
    return lookup;
}

} // namespace

CredentialStore::Lookup SecretCredentialStore::read(std::stop_token stop)
{
    const Cancellable cancellable(stop);
    return search(SECRET_SEARCH_NONE, cancellable.get());
}

CredentialStore::Lookup SecretCredentialStore::unlock(std::stop_token stop)
{
    const Cancellable cancellable(stop);
    // Declining the prompt is no error to the search: the items stay locked.
    const Lookup opened = search(SECRET_SEARCH_UNLOCK, cancellable.get());
    if (opened.status == Status::failed)
        return opened;
    // Items fetched while locked carry the attributes they had then, which
    // lack the schema's name; a fresh search sees them as they are now.
    return search(SECRET_SEARCH_NONE, cancellable.get());
}

bool SecretCredentialStore::write(const QString &secret, QString *description, std::stop_token stop)
{
    const Cancellable cancellable(stop);
    GError *error = nullptr;
    const QByteArray utf8 = secret.toUtf8();
    const gboolean stored =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Kesu Fetch pairing code", utf8.constData(),
                                   cancellable.get(), &error, "purpose", "pairing-token", nullptr);
    if (!stored || error) {
        *description = describe(error);
        return false;
    }
    return true;
}

} // namespace kesu
