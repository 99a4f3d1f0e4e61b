#include "platform/secret/secretcredentialstore.h"

#include "platform/threadgate.h"

#include <libsecret/secret.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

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

// What a search found: every item with the token's purpose, locked ones too
// (their attributes are not known yet), with their secrets when open. Takes
// the items and the error.
CredentialStore::Lookup lookupOf(GList *items, GError *error)
{
    using Status = CredentialStore::Status;
    if (error) {
        g_list_free_full(items, g_object_unref);
        return {Status::failed, {}, describe(error)};
    }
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

CredentialStore::Lookup search(SecretSearchFlags flags, GCancellable *cancellable)
{
    GError *error = nullptr;
    GHashTable *attributes = secret_attributes_build(purposeOnly(), "purpose", "pairing-token", nullptr);
    GList *items = secret_service_search_sync(nullptr, purposeOnly(), attributes,
                                              SecretSearchFlags(flags | SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                              cancellable, &error);
    g_hash_table_unref(attributes);
    return lookupOf(items, error);
}

// Watches the keyring's bus name while a call waits on it. libsecret waits
// for an unlock prompt's answer for as long as it takes, even when the
// keyring that showed the prompt is gone: once the name it was reached
// through loses that owner, the call is cancelled.
class KeyringWatch
{
public:
    KeyringWatch(GDBusConnection *bus, GCancellable *call)
        : m_call(call)
    {
        if (bus)
            m_id = g_bus_watch_name_on_connection(bus, "org.freedesktop.secrets", G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                  &KeyringWatch::appeared, &KeyringWatch::vanished, this, nullptr);
    }
    ~KeyringWatch()
    {
        if (m_id)
            g_bus_unwatch_name(m_id);
    }
    KeyringWatch(const KeyringWatch &) = delete;
    KeyringWatch &operator=(const KeyringWatch &) = delete;

    bool gone() const { return m_gone; }

private:
    static void appeared(GDBusConnection *, const gchar *, const gchar *owner, gpointer self)
    {
        auto *watch = static_cast<KeyringWatch *>(self);
        // Another daemon taking the name knows nothing of the prompt.
        if (!watch->m_owner.isEmpty() && watch->m_owner != owner)
            watch->lose();
        watch->m_owner = owner;
    }
    static void vanished(GDBusConnection *, const gchar *, gpointer self)
    {
        auto *watch = static_cast<KeyringWatch *>(self);
        // Not there yet is no loss: the bus starts the keyring on the first call.
        if (!watch->m_owner.isEmpty())
            watch->lose();
    }
    void lose()
    {
        m_gone = true;
        g_cancellable_cancel(m_call);
    }

    GCancellable *m_call;
    QByteArray m_owner;
    guint m_id = 0;
    bool m_gone = false;
};

QString keyringWentAway()
{
    return QStringLiteral("The keyring went away while its unlock prompt was open.");
}

// search(), run in a main context of this call's own, so that the keyring
// can be watched while the call waits on its prompt.
CredentialStore::Lookup watchedSearch(SecretSearchFlags flags, GCancellable *stopped)
{
    using Status = CredentialStore::Status;
    GMainContext *context = g_main_context_new();
    g_main_context_push_thread_default(context);
    // Cancelled when the caller gives up, and when the keyring goes.
    GCancellable *call = g_cancellable_new();
    const gulong forward =
        g_cancellable_connect(stopped, G_CALLBACK(+[](GCancellable *, gpointer c) {
                                  g_cancellable_cancel(static_cast<GCancellable *>(c));
                              }),
                              call, nullptr);
    GError *error = nullptr;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, call, &error);
    CredentialStore::Lookup lookup;
    if (!bus) {
        lookup = {Status::failed, {}, describe(error)};
    } else {
        KeyringWatch watch(bus, call);
        // Left to the call when it is abandoned: libsecret may never end a
        // prompt whose keyring went away (it fails to report the error).
        struct Pending
        {
            bool done = false;
            bool abandoned = false;
            GList *items = nullptr;
            GError *error = nullptr;
        };
        auto *pending = new Pending;
        GHashTable *attributes = secret_attributes_build(purposeOnly(), "purpose", "pairing-token", nullptr);
        const auto searched = SecretSearchFlags(flags | SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS);
        secret_service_search(
            nullptr, purposeOnly(), attributes, searched, call,
            +[](GObject *, GAsyncResult *result, gpointer data) {
                auto *p = static_cast<Pending *>(data);
                p->items = secret_service_search_finish(nullptr, result, &p->error);
                p->done = true;
                if (p->abandoned) {
                    g_list_free_full(p->items, g_object_unref);
                    if (p->error)
                        g_error_free(p->error);
                    delete p;
                }
            },
            pending);
        g_hash_table_unref(attributes);
        while (!pending->done && !watch.gone())
            g_main_context_iteration(context, TRUE);
        if (pending->done) {
            // A call cancelled because the keyring went says so.
            const bool lost = watch.gone() && pending->error;
            lookup = lookupOf(pending->items, pending->error);
            if (lost)
                lookup.description = keyringWentAway();
            delete pending;
        } else {
            pending->abandoned = true;
            lookup = {Status::failed, {}, keyringWentAway()};
        }
        g_object_unref(bus);
    }
    g_cancellable_disconnect(stopped, forward);
    g_object_unref(call);
    // What the call left queued here goes with the context.
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return lookup;
}

// GLib ends the process when it cannot start a thread of its own, and its
// D-Bus client needs two ("gdbus", "gmain") that stay for the rest of the
// run. Before the first call, two threads are started here as a trial; when
// the system gives none, the keyring is not asked and the call fails with
// the reason. A trial is no promise, but it keeps a limit on threads from
// ending Kesu at every start.
std::optional<QString> threadsForGLib()
{
    static std::atomic<bool> proven = false;
    if (proven)
        return std::nullopt;
    QString why;
    std::optional<std::thread> first = startThread("Kesu.Trial", [] {}, &why);
    std::optional<std::thread> second = first ? startThread("Kesu.Trial", [] {}, &why) : std::nullopt;
    for (auto *t : {&first, &second}) {
        if (*t)
            (*t)->join();
    }
    if (!second)
        return QStringLiteral("Kesu could not start the threads the keyring needs (%1).").arg(why);
    proven = true;
    return std::nullopt;
}

} // namespace

CredentialStore::Lookup SecretCredentialStore::read(std::stop_token stop)
{
    if (const auto refused = threadsForGLib())
        return {Status::failed, {}, *refused};
    const Cancellable cancellable(stop);
    return search(SECRET_SEARCH_NONE, cancellable.get());
}

CredentialStore::Lookup SecretCredentialStore::unlock(std::stop_token stop)
{
    if (const auto refused = threadsForGLib())
        return {Status::failed, {}, *refused};
    const Cancellable cancellable(stop);
    // Declining the prompt is no error to the search: the items stay locked.
    const Lookup opened = watchedSearch(SECRET_SEARCH_UNLOCK, cancellable.get());
    if (opened.status == Status::failed)
        return opened;
    // Items fetched while locked carry the attributes they had then, which
    // lack the schema's name; a fresh search sees them as they are now.
    return search(SECRET_SEARCH_NONE, cancellable.get());
}

bool SecretCredentialStore::write(const QString &secret, QString *description, std::stop_token stop)
{
    if (const auto refused = threadsForGLib()) {
        *description = *refused;
        return false;
    }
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
