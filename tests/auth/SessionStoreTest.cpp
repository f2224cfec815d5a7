/*
 * Tests the keychain-backed store for the persisted sign-in session against an in-memory secret
 * backend, whose call counters, forced statuses and lock flag show which operations the store
 * issues. The store reads and writes one item under the current service name. On load or remove it
 * also handles an item under the legacy name, moving a valid one over. Further cases check the
 * session record's size and schema limits, how service names and migration lists come from app
 * info, which storage policy a signing mode, channel and code-signature status select, and the
 * per-channel preference keys.
 */
#include <gtest/gtest.h>

#include "auth/AuthenticationSessionStoragePolicy.h"
#include "auth/InMemorySecretItemBackend.h"
#include "auth/KeychainAuthenticationSessionStore.h"
#include "base/Preferences.h"
#include "support/TestEnvironment.h"

using namespace lumerant;

namespace {

// Service name the store writes to; loads and removes also consult the legacy name below, which
// the fixture passes as its only migration service.
const QString current = QStringLiteral("com.talverin.lumerant.direct.authentication-session.developer-id");
const QString legacy = QStringLiteral("com.talverin.lumerant.authentication-session.developer-id");

// Builds a schema-1 session for user "uid"; only the refresh token varies, so equality checks
// after a load tell one save from another.
PersistedAuthenticationSession session(const QString &refreshToken = QStringLiteral("refresh"))
{
    return {1, QStringLiteral("uid"), refreshToken};
}

class SessionStoreTest : public ::testing::Test
{
protected:
    std::shared_ptr<InMemorySecretItemBackend> backend = std::make_shared<InMemorySecretItemBackend>();
    // Built over the shared backend so tests can seed items and inspect calls directly, with the
    // legacy name as the only migration source.
    KeychainAuthenticationSessionStore store{true, current, {legacy}, backend};
};

using Op = InMemorySecretItemBackend::Operation;

} // namespace

// Limits count UTF-8 bytes, not characters: 200 copies of a three-byte character make 600 bytes,
// over the 512-byte user limit though only 200 characters long. Tokens may reach 16384 bytes,
// schema must be 1, and a lone space passes as a user while empty fields do not.
TEST(PersistedAuthenticationSession, ValidityCountsUtf8BytesAsHeld)
{
    struct Row
    {
        const char *name;
        PersistedAuthenticationSession session;
        bool valid;
    };
    const Row rows[] = {
        {"512-byte user", {1, QString(512, u'u'), QStringLiteral("r")}, true},
        {"513-byte user", {1, QString(513, u'u'), QStringLiteral("r")}, false},
        {"200 three-byte characters", {1, QString(200, QChar(0x4E2D)), QStringLiteral("r")}, false},
        {"16384-byte token", {1, QStringLiteral("u"), QString(16384, u't')}, true},
        {"16385-byte token", {1, QStringLiteral("u"), QString(16385, u't')}, false},
        {"schema 2", {2, QStringLiteral("u"), QStringLiteral("r")}, false},
        {"a space as user", {1, QStringLiteral(" "), QStringLiteral("r")}, true},
        {"empty user", {1, QString(), QStringLiteral("r")}, false},
        {"empty token", {1, QStringLiteral("u"), QString()}, false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.session.isValid(), row.valid) << row.name;
}

TEST_F(SessionStoreTest, SavesLoadsAndDeletes)
{
    EXPECT_EQ(store.load().value(), std::nullopt);
    ASSERT_TRUE(store.save(session()).ok());
    ASSERT_TRUE(store.save(session(QStringLiteral("second"))).ok());
    // The second save overwrites the existing item through an update, so add runs only for the
    // first save.
    EXPECT_EQ(backend->calls(Op::add), 1);
    EXPECT_EQ(store.load().value(), session(QStringLiteral("second")));
    ASSERT_TRUE(store.remove().ok());
    EXPECT_EQ(store.load().value(), std::nullopt);
    // Removing when nothing is stored still succeeds.
    EXPECT_TRUE(store.remove().ok());
}

TEST_F(SessionStoreTest, StoredRecordsThatAreNotValidReadAsInvalidData)
{
    // A schema version written as a string, a missing refresh token, an unknown schema and
    // non-JSON text each fail as invalid data, not as an absent session.
    for (const char *stored : {R"({"schemaVersion":"1","userID":"u","refreshToken":"r"})",
                               R"({"schemaVersion":1,"userID":"u"})", R"({"schemaVersion":2,"userID":"u","refreshToken":"r"})",
                               "not json"}) {
        backend->setItem(current, stored);
        const auto loaded = store.load();
        ASSERT_FALSE(loaded.ok()) << stored;
        EXPECT_EQ(loaded.error(), AuthenticationSessionStoreError::invalidData());
        EXPECT_TRUE(backend->item(current)) << "the lifecycle decides to delete it";
    }
    // Unknown extra fields are ignored, so this record still loads.
    backend->setItem(current, R"({"schemaVersion":1,"userID":"uid","refreshToken":"refresh","extra":true})");
    EXPECT_EQ(store.load().value(), session());
}

TEST_F(SessionStoreTest, LegacyItemIsTakenOverOnce)
{
    // A valid legacy item is copied to the current name and then deleted, so the second load reads
    // the current item alone.
    backend->setItem(legacy, encodeJson(session()));
    EXPECT_EQ(store.load().value(), session());
    EXPECT_EQ(backend->item(current), encodeJson(session()));
    EXPECT_FALSE(backend->item(legacy));
    EXPECT_EQ(store.load().value(), session());

    backend->setItem(legacy, R"({"schemaVersion":2,"userID":"u","refreshToken":"r"})");
    // Remove also deletes a legacy item, even one that would not load.
    ASSERT_TRUE(store.remove().ok());
    EXPECT_FALSE(backend->item(legacy));

    backend->setItem(legacy, R"({"schemaVersion":2,"userID":"u","refreshToken":"r"})");
    // An invalid legacy item is reported as invalid data and left in place, neither migrated nor
    // deleted.
    const auto invalid = store.load();
    ASSERT_FALSE(invalid.ok());
    EXPECT_EQ(invalid.error(), AuthenticationSessionStoreError::invalidData());
    EXPECT_TRUE(backend->item(legacy));
}

TEST_F(SessionStoreTest, FailedTakeOverKeepsTheLegacyItem)
{
    backend->setItem(legacy, encodeJson(session()));
    // With add forced to fail, the migration stops before deleting the legacy item, so the session
    // is not lost.
    backend->forceStatus(Op::add, SecretStatus::failure);
    const auto loaded = store.load();
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), AuthenticationSessionStoreError::keychain(SecretStatus::failure));
    EXPECT_TRUE(backend->item(legacy));
}

TEST_F(SessionStoreTest, LockedKeyringReadsAsNoSessionAndRefusesWrites)
{
    ASSERT_TRUE(store.save(session()).ok());
    backend->setLocked(true);
    // A locked keyring reads as no session, not as an error, while save reports
    // interactionNotAllowed and remove fails too.
    EXPECT_EQ(store.load().value(), std::nullopt);
    const auto saved = store.save(session(QStringLiteral("other")));
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), AuthenticationSessionStoreError::keychain(SecretStatus::interactionNotAllowed));
    EXPECT_FALSE(store.remove().ok());
}

TEST_F(SessionStoreTest, WriteFailuresAreReportedWithTheirStatus)
{
    // An empty refresh token fails validation before any backend call, so no update is counted.
    const auto invalid = store.save(session(QString()));
    ASSERT_FALSE(invalid.ok());
    EXPECT_EQ(invalid.error(), AuthenticationSessionStoreError::invalidData());
    EXPECT_EQ(backend->calls(Op::update), 0);

    // A failed update is reported with its status; the store does not fall back to adding a new
    // item.
    backend->forceStatus(Op::update, SecretStatus::failure);
    EXPECT_EQ(store.save(session()).error(), AuthenticationSessionStoreError::keychain(SecretStatus::failure));
    EXPECT_EQ(backend->calls(Op::add), 0) << "no add after a failed update";

    backend->forceStatus(Op::read, SecretStatus::failure);
    EXPECT_EQ(store.load().error(), AuthenticationSessionStoreError::keychain(SecretStatus::failure));

    // A legacy item is seeded so that remove has something to delete and the forced failure
    // surfaces.
    backend->setItem(legacy, encodeJson(session()));
    backend->forceStatus(Op::remove, SecretStatus::failure);
    EXPECT_EQ(store.remove().error(), AuthenticationSessionStoreError::keychain(SecretStatus::failure));
}

TEST(AuthenticationSessionStore, ApplicationStoreNamesAndMigration)
{
    // Whitespace around the bundle identifier is trimmed, and the channel is lower-cased with its
    // space turned into a hyphen.
    EXPECT_EQ(KeychainAuthenticationSessionStore::serviceName(QStringLiteral(" com.x.y\n"), QStringLiteral("Developer ID")),
              QStringLiteral("com.x.y.authentication-session.developer-id"));
    struct Row
    {
        QVariantMap info;
        QString service;
        QStringList migration;
    };
    // Only the first row gets the legacy name as a migration source. A channel stored as a number
    // is ignored and the suffix falls back to development, and empty info also yields a fallback
    // identifier.
    const Row rows[] = {
        {{{AppInfo::bundleIdentifierKey, QStringLiteral("com.talverin.lumerant.direct")},
          {AppInfo::distributionChannelKey, QStringLiteral("Developer ID")}},
         current, {legacy}},
        {{{AppInfo::bundleIdentifierKey, QStringLiteral("com.talverin.lumerant.direct")},
          {AppInfo::distributionChannelKey, 7}},
         QStringLiteral("com.talverin.lumerant.direct.authentication-session.development"), {}},
        {{}, QStringLiteral("com.talverin.lumerant.authentication-session.development"), {}},
    };
    for (const Row &row : rows) {
        const auto store = KeychainAuthenticationSessionStore::forApplication(AppInfo(row.info, false));
        EXPECT_EQ(store->service(), row.service);
        EXPECT_EQ(store->migrationServices(), row.migration);
        EXPECT_TRUE(store->isPersistent());
    }
}

TEST(AuthenticationSessionStore, StoragePolicy)
{
    using Status = AuthenticationSessionStorage::CodeSignatureStatus;
    using Policy = AuthenticationSessionStoragePolicy;
    struct Row
    {
        std::optional<QString> mode;
        std::optional<QString> channel;
        Status status;
        Policy expected;
    };
    const auto text = [](const char *value) { return std::optional(QString::fromUtf8(value)); };
    // Keychain storage needs validWithCertificates. The mode is trimmed and lower-cased:
    // developer-id also needs a matching channel, and mac-app-store passes with no channel. An
    // absent or empty mode falls back to the channel, matched after lower-casing and hyphenation.
    // Debug, ad-hoc or neither value select transient storage.
    const Row rows[] = {
        {text("developer-id"), text("developer-id"), Status::validWithoutCertificates, Policy::transient},
        {text("developer-id"), text("developer-id"), Status::unverified, Policy::transient},
        {text(" Developer-ID \n"), text("developer-id"), Status::validWithCertificates, Policy::keychain},
        {text("developer-id"), text("mac-app-store"), Status::validWithCertificates, Policy::transient},
        {text("mac-app-store"), std::nullopt, Status::validWithCertificates, Policy::keychain},
        {std::nullopt, text("Mac App Store"), Status::validWithCertificates, Policy::keychain},
        {text(""), text("developer-id"), Status::validWithCertificates, Policy::keychain},
        {std::nullopt, std::nullopt, Status::validWithCertificates, Policy::transient},
        {text("debug"), text("developer-id"), Status::validWithCertificates, Policy::transient},
        {text("ad-hoc"), std::nullopt, Status::validWithCertificates, Policy::transient},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(AuthenticationSessionStorage::from(row.mode, row.channel, row.status), row.expected)
            << row.mode.value_or("<none>").toStdString() << " / " << row.channel.value_or("<none>").toStdString();
    }
    // The status follows the flag given to AppInfo: true maps to validWithCertificates, false to
    // unverified.
    EXPECT_EQ(AuthenticationSessionStorage::currentCodeSignatureStatus(AppInfo({}, true)), Status::validWithCertificates);
    EXPECT_EQ(AuthenticationSessionStorage::currentCodeSignatureStatus(AppInfo({}, false)), Status::unverified);
}

TEST(AuthenticationSessionStore, ChannelPreferences)
{
    const AppInfo info({{AppInfo::distributionChannelKey, QStringLiteral("Developer ID")}}, false);
    EXPECT_EQ(AuthenticationSessionPreferences::suppressRestoreKey(info), QStringLiteral("authenticationSuppressRestore.developer-id"));
    // An isolated root keeps these preferences from reaching other tests.
    Preferences defaults(QStringLiteral("channel"), test::isolatedRoot() + QStringLiteral("/channel-prefs"));
    // keepsSignedIn defaults to true until the channel-suffixed key is set to false.
    EXPECT_TRUE(AuthenticationSessionPreferences::keepsSignedIn(defaults, info));
    defaults.setBoolean(QStringLiteral("authenticationKeepSignedIn.developer-id"), false);
    EXPECT_FALSE(AuthenticationSessionPreferences::keepsSignedIn(defaults, info));
}
