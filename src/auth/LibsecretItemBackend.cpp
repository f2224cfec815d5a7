/*
 * Implements SecretItemBackend over libsecret's blocking API, keying each item by the "service"
 * and "account" attributes of one schema, with account always the store's account name. Every
 * method opens a fresh connection, searches with flags that decide whether secrets are loaded and
 * how many items come back, and maps GError values to SecretStatus codes through statusOf. RAII
 * holders release the GError, item list, connection and attribute table on every return path. read
 * and remove treat an unreachable service as no item, while update and add report notAvailable.
 */
#include "auth/LibsecretItemBackend.h"

#include <memory>

// GLib's headers use "signals" as a member name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include "auth/KeychainAuthenticationSessionStore.h"

namespace lumerant {

namespace {

const SecretSchema &sessionSchema()
{
    // The list of attributes ends at the entry with a null name. Without
    // SECRET_SCHEMA_DONT_MATCH_NAME, searches also match the schema name, so items of other
    // schemas with the same attributes are not found.
    static const SecretSchema schema = {
        "com.talverin.lumerant.AuthenticationSession",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    // A function-local static, built once on first use, so every call passes the same schema
    // address.
    return schema;
}

struct GObjectUnref
{
    // Used as a unique_ptr deleter, which is never invoked for a null pointer, so g_object_unref
    // never receives null.
    void operator()(gpointer object) const { g_object_unref(object); }
};
using ServiceHandle = std::unique_ptr<SecretService, GObjectUnref>;
using CollectionHandle = std::unique_ptr<SecretCollection, GObjectUnref>;

struct ErrorHolder
{
    GError *error = nullptr;
    // g_clear_error accepts a null error and resets the pointer after freeing.
    ~ErrorHolder() { g_clear_error(&error); }
};

struct ItemList
{
    GList *items = nullptr;
    // Frees the list and drops one reference per item; a null list is an empty one.
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

struct Attributes
{
    // The table holds pointers into m_service and m_account without copying them, so both arrays
    // must outlive it. They are declared before table, so m_account is already initialised when
    // the body inserts it, and copying is deleted so no copy can point into another object's
    // arrays.
    explicit Attributes(const QString &service)
        : m_service(service.toUtf8())
        , table(g_hash_table_new(g_str_hash, g_str_equal))
    {
        g_hash_table_insert(table, const_cast<char *>("service"), m_service.data());
        g_hash_table_insert(table, const_cast<char *>("account"), m_account.data());
    }
    ~Attributes() { g_hash_table_unref(table); }
    Attributes(const Attributes &) = delete;
    Attributes &operator=(const Attributes &) = delete;

    QByteArray m_service;
    QByteArray m_account = KeychainAuthenticationSessionStore::accountName.toUtf8();
    GHashTable *table;
};

// A private connection per call: nothing of a vanished bus or service lingers in a cache.
ServiceHandle openService()
{
    ErrorHolder error;
    // The error is discarded: any failure yields a null handle, which each caller checks first.
    SecretService *service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                                                      nullptr, &error.error);
    return ServiceHandle(service);
}

qint32 statusOf(const GError *error)
{
    // Bus errors that mean no Secret Service answers become notAvailable, a locked error becomes
    // interactionNotAllowed, and everything else becomes failure.
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_SERVER))
        return SecretStatus::notAvailable;
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
        return SecretStatus::interactionNotAllowed;
    return SecretStatus::failure;
}

// The items of the service, secrets loaded for unlocked ones; never unlocks.
qint32 search(SecretService *service, const QString &serviceName, SecretSearchFlags flags, ItemList &found)
{
    Attributes attributes(serviceName);
    ErrorHolder error;
    found.items = secret_service_search_sync(service, &sessionSchema(), attributes.table, flags, nullptr, &error.error);
    if (error.error)
        return statusOf(error.error);
    // A null list with no error means nothing matched.
    return found.items ? SecretStatus::success : SecretStatus::itemNotFound;
}

} // namespace

SecretItemBackend::Read LibsecretItemBackend::read(const QString &service) const
{
    const ServiceHandle secrets = openService();
    if (!secrets)
        return {SecretStatus::itemNotFound, std::nullopt};
    ItemList found;
    // Without SECRET_SEARCH_ALL only the first match is returned, and without SECRET_SEARCH_UNLOCK
    // a locked item stays locked with no secret loaded.
    const qint32 status = search(secrets.get(), service, SECRET_SEARCH_LOAD_SECRETS, found);
    // A desktop without a Secret Service therefore reads as having no saved session.
    if (status == SecretStatus::notAvailable)
        return {SecretStatus::itemNotFound, std::nullopt};
    if (status != SecretStatus::success)
        return {status, std::nullopt};
    auto *item = static_cast<SecretItem *>(found.items->data);
    if (secret_item_get_locked(item))
        return {SecretStatus::interactionNotAllowed, std::nullopt};
    SecretValue *value = secret_item_get_secret(item);
    // An unlocked item whose secret did not load answers success without data, which the store
    // turns into keychain(0).
    if (!value)
        return {SecretStatus::success, std::nullopt};
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    // The bytes belong to the SecretValue, so they are copied before it is released.
    QByteArray data(bytes, qsizetype(length));
    secret_value_unref(value);
    return {SecretStatus::success, data};
}

qint32 LibsecretItemBackend::update(const QString &service, const QByteArray &value) const
{
    const ServiceHandle secrets = openService();
    if (!secrets)
        return SecretStatus::notAvailable;
    ItemList found;
    // No secrets are loaded because only the item is needed. itemNotFound passes through, which
    // lets save fall back to add.
    const qint32 status = search(secrets.get(), service, SECRET_SEARCH_NONE, found);
    if (status != SecretStatus::success)
        return status;
    auto *item = static_cast<SecretItem *>(found.items->data);
    if (secret_item_get_locked(item))
        return SecretStatus::interactionNotAllowed;
    SecretValue *secret = secret_value_new(value.constData(), value.size(), "application/json");
    ErrorHolder error;
    secret_item_set_secret_sync(item, secret, nullptr, &error.error);
    secret_value_unref(secret);
    return error.error ? statusOf(error.error) : SecretStatus::success;
}

qint32 LibsecretItemBackend::add(const QString &service, const QByteArray &value) const
{
    const ServiceHandle secrets = openService();
    if (!secrets)
        return SecretStatus::notAvailable;
    ErrorHolder lookupError;
    // SECRET_COLLECTION_NONE looks the default collection up without loading its items or creating
    // it.
    const CollectionHandle collection(secret_collection_for_alias_sync(secrets.get(), SECRET_COLLECTION_DEFAULT,
                                                                       SECRET_COLLECTION_NONE, nullptr,
                                                                       &lookupError.error));
    if (lookupError.error)
        return statusOf(lookupError.error);
    // Creating a default collection would ask the user for a password.
    if (!collection)
        return SecretStatus::interactionNotAllowed;
    if (secret_collection_get_locked(collection.get()))
        return SecretStatus::interactionNotAllowed;
    Attributes attributes(service);
    SecretValue *secret = secret_value_new(value.constData(), value.size(), "application/json");
    ErrorHolder error;
    // SECRET_ITEM_CREATE_REPLACE replaces an item with the same attributes instead of adding a
    // duplicate. The returned item is released at once because only the status matters.
    SecretItem *item = secret_item_create_sync(collection.get(), &sessionSchema(), attributes.table,
                                               "Lumerant sign-in session", secret, SECRET_ITEM_CREATE_REPLACE,
                                               nullptr, &error.error);
    secret_value_unref(secret);
    if (item)
        g_object_unref(item);
    return error.error ? statusOf(error.error) : SecretStatus::success;
}

qint32 LibsecretItemBackend::remove(const QString &service) const
{
    const ServiceHandle secrets = openService();
    if (!secrets)
        return SecretStatus::itemNotFound;
    ItemList found;
    // SECRET_SEARCH_ALL returns every matching item, so duplicates under one service name are all
    // deleted.
    const qint32 status = search(secrets.get(), service, SECRET_SEARCH_ALL, found);
    if (status == SecretStatus::notAvailable)
        return SecretStatus::itemNotFound;
    if (status != SecretStatus::success)
        return status;
    for (GList *entry = found.items; entry; entry = entry->next) {
        auto *item = static_cast<SecretItem *>(entry->data);
        // Deleting a locked item would prompt for the keyring's password.
        if (secret_item_get_locked(item))
            return SecretStatus::interactionNotAllowed;
        ErrorHolder error;
        secret_item_delete_sync(item, nullptr, &error.error);
        // The loop stops at the first locked item or failed deletion, and items deleted before it
        // stay deleted.
        if (error.error)
            return statusOf(error.error);
    }
    return SecretStatus::success;
}

} // namespace lumerant
