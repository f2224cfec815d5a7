/*
 * Runs the keychain session store with the libsecret backend against a real secret service, first
 * with no bus listening and then against a private gnome-keyring. Each test points
 * DBUS_SESSION_BUS_ADDRESS at the bus it wants and unsets it at the end, so the other test starts
 * without it.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "auth/KeychainAuthenticationSessionStore.h"
#include "auth/LibsecretItemBackend.h"
#include "PrivateKeyring.h"
#include "support/TestEnvironment.h"

using namespace lumerant;

namespace {

// Builds a record with schema version 1 and user "uid", so a load can be compared directly with
// what was saved.
PersistedAuthenticationSession storedSession(const QString &refreshToken)
{
    return {1, QStringLiteral("uid"), refreshToken};
}

} // namespace

// Runs first: a missing bus is not cached, a closed one would be.
TEST(KeyringIntegration, NoSecretServiceReadsAsNoSession)
{
    // A socket path inside the isolated test root that nothing listens on.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=") + test::isolatedRoot() + QStringLiteral("/no-bus")));
    // The third argument lists legacy item names; it is empty here, so there is nothing to take
    // over.
    const KeychainAuthenticationSessionStore store(true, QStringLiteral("test.current"), {}, std::make_shared<LibsecretItemBackend>());
    // With no reachable service, reads and removes count as "nothing there". A save still fails
    // with `notAvailable`, so a lost write is never reported as success.
    EXPECT_EQ(store.load().value(), std::nullopt);
    EXPECT_TRUE(store.remove().ok());
    const auto saved = store.save(storedSession(QStringLiteral("token")));
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), AuthenticationSessionStoreError::keychain(SecretStatus::notAvailable));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// The store against a real gnome-keyring: the item's life, the take-over of a legacy item, and a
// locked keyring that is never opened (no prompt; reads as no session, refuses writes).
TEST(KeyringIntegration, StoreAgainstGnomeKeyring)
{
    test::PrivateKeyring keyring;
    ASSERT_TRUE(keyring.isRunning()) << keyring.startupLog().toStdString();
    qputenv("DBUS_SESSION_BUS_ADDRESS", keyring.busAddress().toUtf8());

    const auto backend = std::make_shared<LibsecretItemBackend>();
    // Both stores share one backend. The legacy store writes under the name that `store` lists as
    // legacy, which sets up the take-over.
    const KeychainAuthenticationSessionStore legacyStore(true, QStringLiteral("test.legacy"), {}, backend);
    const KeychainAuthenticationSessionStore store(true, QStringLiteral("test.current"), {QStringLiteral("test.legacy")}, backend);

    EXPECT_EQ(store.load().value(), std::nullopt);
    ASSERT_TRUE(legacyStore.save(storedSession(QStringLiteral("legacy-token"))).ok());
    // The load through `store` finds the legacy item and takes it over, so afterwards the legacy
    // name reads as empty.
    EXPECT_EQ(store.load().value(), storedSession(QStringLiteral("legacy-token")));
    EXPECT_EQ(legacyStore.load().value(), std::nullopt);

    ASSERT_TRUE(store.save(storedSession(QStringLiteral("second-token"))).ok());
    EXPECT_EQ(store.load().value(), storedSession(QStringLiteral("second-token")));
    // Reads the raw item to check that the stored bytes are exactly the JSON encoding of the
    // session.
    EXPECT_EQ(backend->read(QStringLiteral("test.current")).data, encodeJson(storedSession(QStringLiteral("second-token"))));

    ASSERT_TRUE(store.remove().ok());
    EXPECT_EQ(store.load().value(), std::nullopt);
    EXPECT_TRUE(store.remove().ok());

    ASSERT_TRUE(store.save(storedSession(QStringLiteral("kept-token"))).ok());
    // Locks the collection only after an item was saved, so the locked case has a real item to
    // hide.
    ASSERT_TRUE(keyring.lockLoginCollection());
    EXPECT_EQ(store.load().value(), std::nullopt);
    const auto locked = store.save(storedSession(QStringLiteral("other-token")));
    ASSERT_FALSE(locked.ok());
    EXPECT_EQ(locked.error(), AuthenticationSessionStoreError::keychain(SecretStatus::interactionNotAllowed));
    EXPECT_FALSE(store.remove().ok()) << "deleting a locked item would prompt";

    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}
