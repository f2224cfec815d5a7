/*
 * Drives AuthenticationService through restore, save and sign-out against the fixture's fake HTTPS
 * identity server, in-memory keyring and defaults. A test sets the replies per method and path,
 * starts a restore by building the service and configuring it, waits for `isRestoringSession()` to
 * turn false, then checks four things: sign-in state, the saved record, the suppress-restore flag
 * and the error message. The flag is three-valued: true means a new sign-in is needed, and absent
 * means nothing was decided, so a later activation or launch restores again.
 */
#include <gtest/gtest.h>

#include "AuthenticationServiceFixture.h"

#include "service/HttpTransport.h"

using namespace lumerant;
using namespace lumerant::test;
using namespace std::chrono_literals;

namespace {

// Restore, save and sign-out against the fake identity service and backend.
class SessionLifecycleTest : public AuthenticationServiceFixture
{
protected:
    // Every test starts with a saved session and an account endpoint that answers, so a restore
    // can run to the end.
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning());
        saveSession();
        server.on("GET", accountPath, FakeResponse::json(standardAccount()));
    }

    // The session a previous launch saved, with restore not suppressed.
    void saveSession()
    {
        // Removing the flag arms the restore that `configureIfNeeded` starts.
        keyring->setItem(keyringService, encodeJson(PersistedAuthenticationSession{1, QStringLiteral("uid"), QStringLiteral("refresh-1")}));
        defaults.remove(suppressRestoreKey());
    }
    // The identity service's answers to a restore of that session.
    static FakeResponse refreshed()
    {
        // A refresh for the same uid that hands out new tokens, as the restore needs.
        return FakeResponse::json(refreshReply(QStringLiteral("id-2"), QStringLiteral("refresh-2"), QStringLiteral("uid")));
    }
    static FakeResponse userFound() { return FakeResponse::json(lookupReply(QStringLiteral("uid"), QStringLiteral("a@b.c"))); }

    void startRestore()
    {
        // Assigning a new service destroys any earlier one first, so each call is a fresh launch.
        service = std::make_unique<AuthenticationService>(environment());
        service->configureIfNeeded();
    }
    bool restoreEnds()
    {
        // `waitUntil` returns false on timeout, so the assertions around it catch a restore that
        // never ends.
        return waitUntil([this] { return !service->isRestoringSession(); });
    }

    std::unique_ptr<AuthenticationService> service;
};

} // namespace

TEST_F(SessionLifecycleTest, RestoreSignsInSavesTheNewTokenAndFetchesTheStatus)
{
    // An ID token whose subject is "uid". The checks below follow it into the backend session and
    // into the account request's Bearer header.
    const QString idToken = fakeIDToken({{QStringLiteral("sub"), QStringLiteral("uid")}});
    server.on("POST", tokenPath, FakeResponse::json(refreshReply(idToken, QStringLiteral("refresh-2"), QStringLiteral("uid"))));
    server.on("POST", lookupPath, FakeResponse::json(lookupReply(QStringLiteral("uid"), QStringLiteral("ada@example.com"))));
    startRestore();
    EXPECT_TRUE(service->isRestoringSession());
    ASSERT_TRUE(restoreEnds());

    EXPECT_TRUE(service->isSignedIn());
    EXPECT_EQ(service->user()->email, QStringLiteral("ada@example.com"));
    EXPECT_TRUE(service->hasGoogleProvider());
    EXPECT_EQ(backendSession.idToken(), idToken);
    EXPECT_EQ(savedSession()->refreshToken, QStringLiteral("refresh-2"));
    EXPECT_EQ(suppressRestore(), false);
    // The saved refresh token "refresh-1" is sent form-encoded.
    EXPECT_EQ(server.requests("POST", tokenPath).value(0).body, "grant_type=refresh_token&refresh_token=refresh-1");
    EXPECT_EQ(service->availableCreditUnits(), 12);
    EXPECT_EQ(service->accountVerificationStatus(), AccountVerificationStatus::standard);
    EXPECT_EQ(server.requests("GET", accountPath).value(0).header("Authorization"), "Bearer " + idToken.toUtf8());
    EXPECT_EQ(service->errorMessage(), std::nullopt);
}

TEST_F(SessionLifecycleTest, RestoreRetriesATransientLookupOnce)
{
    server.on("POST", tokenPath, FakeResponse::json(refreshReply(QStringLiteral("id-2"), QStringLiteral("refresh-2"), QStringLiteral("uid"))));
    // The first lookup answers 503 and the second succeeds. The retry sleeps on the fixture's
    // clock, which `advanceWhenSleeping` moves 350 ms once the service sleeps.
    server.on("POST", lookupPath, FakeHttpsServer::sequence({FakeResponse::empty(503),
                                                             FakeResponse::json(lookupReply(QStringLiteral("uid"), QStringLiteral("a@b.c")))}));
    startRestore();
    ASSERT_TRUE(advanceWhenSleeping(350ms));
    ASSERT_TRUE(restoreEnds());
    EXPECT_EQ(server.requests("POST", lookupPath).size(), 2);
    EXPECT_TRUE(service->isSignedIn());
}

TEST_F(SessionLifecycleTest, RestoreFailuresThatNeedANewSignInDeleteTheSession)
{
    struct Row
    {
        const char *name;
        FakeResponse token;
        FakeResponse lookup;
    };
    const FakeResponse ok = refreshed();
    const FakeResponse found = userFound();
    // Each row is a failure only a new sign-in can cure: the token refused, a reply for another
    // uid, a lookup without this uid. Each must delete the record and set the flag, with no error
    // shown.
    const Row rows[] = {
        {"refresh token rejected", FakeResponse::json(R"({"error":{"message":"INVALID_REFRESH_TOKEN"}})", 400), found},
        {"reply for another user", FakeResponse::json(refreshReply(QStringLiteral("id-2"), QStringLiteral("r"), QStringLiteral("other"))), found},
        {"lookup without the user", ok, FakeResponse::json(lookupReply(QStringLiteral("other"), QStringLiteral("a@b.c")))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Saved again for every row, because the previous row deleted it.
        saveSession();
        server.on("POST", tokenPath, row.token);
        server.on("POST", lookupPath, row.lookup);
        startRestore();
        ASSERT_TRUE(restoreEnds());
        EXPECT_FALSE(service->isSignedIn());
        EXPECT_FALSE(savedSession());
        EXPECT_EQ(suppressRestore(), true);
        EXPECT_EQ(service->errorMessage(), std::nullopt);
    }

    // Suppressed: no automatic restore, even when asked again (and a session saved meanwhile);
    // switching keep-signed-in on retries.
    keyring->setItem(keyringService, encodeJson(PersistedAuthenticationSession{1, QStringLiteral("uid"), QStringLiteral("refresh-1")}));
    server.on("POST", tokenPath, ok);
    server.on("POST", lookupPath, found);
    // A suppressed restore does not start when asked. Enabling persistence starts it, and it
    // succeeds against the good replies.
    service->restorePersistedSessionIfNeeded(true);
    EXPECT_FALSE(service->isRestoringSession());
    service->setSessionPersistenceEnabled(true);
    EXPECT_TRUE(service->isRestoringSession());
    ASSERT_TRUE(restoreEnds());
    EXPECT_TRUE(service->isSignedIn());
}

// An offline start, a time-out or a struggling service says nothing about the saved session: it
// stays, nothing is suppressed, and the next activation (or the next launch) restores it once the
// service answers again.
TEST_F(SessionLifecycleTest, TransientRestoreFailuresLeaveTheRestoreArmed)
{
    struct Row
    {
        const char *name;
        FakeResponse token;
        FakeResponse lookup;
        // Virtual time the failure waits for: the lookup's retry or the time an answer's headers
        // may take.
        std::optional<Clock::Duration> wait;
    };
    const FakeResponse ok = refreshed();
    const FakeResponse found = userFound();
    // Transient failures: 500, 503, a connection closed before any body byte, a refresh held past
    // the headers time-out, and a lookup whose single retry also gets 503.
    const Row rows[] = {
        {"service down", FakeResponse::empty(500), found, std::nullopt},
        {"service unavailable", FakeResponse::empty(503), found, std::nullopt},
        {"connection dropped", FakeResponse::json(QByteArray(64, ' ')).truncatedAfter(0), found, std::nullopt},
        {"refresh timed out", ok.heldUntilReleased(), found, HttpRequest().headersTimeout},
        {"lookup down twice", ok, FakeResponse::empty(503), 350ms},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        saveSession();
        server.on("POST", tokenPath, row.token);
        server.on("POST", lookupPath, row.lookup);
        startRestore();
        // Virtual time moves only for rows whose failure waits on it.
        if (row.wait) {
            ASSERT_TRUE(advanceWhenSleeping(*row.wait));
        }
        ASSERT_TRUE(restoreEnds());
        // Released after the restore has ended, so a late reply must change nothing.
        server.releaseHeldResponses();
        EXPECT_FALSE(service->isSignedIn());
        EXPECT_EQ(savedSession()->refreshToken, QStringLiteral("refresh-1"));
        EXPECT_EQ(suppressRestore(), std::nullopt);
        EXPECT_EQ(service->errorMessage(), std::nullopt);

        // The service answers again: the next activation restores the session.
        server.on("POST", tokenPath, ok);
        server.on("POST", lookupPath, found);
        // Nothing was suppressed, so this activation starts a restore that now succeeds.
        service->restorePersistedSessionIfNeeded(false);
        EXPECT_TRUE(service->isRestoringSession());
        ASSERT_TRUE(restoreEnds());
        EXPECT_TRUE(service->isSignedIn());
        // Destroyed so the next row's restore runs in a fresh service.
        service.reset();
    }

    // The next launch, after a failed one, restores too.
    saveSession();
    server.on("POST", tokenPath, FakeResponse::empty(503));
    startRestore();
    ASSERT_TRUE(restoreEnds());
    server.on("POST", tokenPath, ok);
    startRestore();
    ASSERT_TRUE(restoreEnds());
    EXPECT_TRUE(service->isSignedIn());
}

// A keyring that cannot be read now (its service not yet up) is tried again, like the network.
TEST_F(SessionLifecycleTest, AnUnreadableKeyringLeavesTheRestoreArmed)
{
    server.on("POST", tokenPath, FakeResponse::json(refreshReply(QStringLiteral("id-2"), QStringLiteral("refresh-2"), QStringLiteral("uid"))));
    server.on("POST", lookupPath, FakeResponse::json(lookupReply(QStringLiteral("uid"), QStringLiteral("a@b.c"))));
    // A keyring read that reports `notAvailable` is treated like a network failure: nothing
    // deleted, nothing suppressed.
    keyring->forceStatus(InMemorySecretItemBackend::Operation::read, SecretStatus::notAvailable);
    startRestore();
    ASSERT_TRUE(restoreEnds());
    EXPECT_FALSE(service->isSignedIn());
    EXPECT_EQ(suppressRestore(), std::nullopt);
    EXPECT_TRUE(savedSession());

    keyring->forceStatus(InMemorySecretItemBackend::Operation::read, SecretStatus::success);
    service->restorePersistedSessionIfNeeded(false);
    ASSERT_TRUE(restoreEnds());
    EXPECT_TRUE(service->isSignedIn());
}

TEST_F(SessionLifecycleTest, InvalidSavedRecordIsDeleted)
{
    // An unknown schema version makes the record invalid: it is deleted and restore suppressed
    // before any request is sent.
    keyring->setItem(keyringService, R"({"schemaVersion":2,"userID":"uid","refreshToken":"r"})");
    startRestore();
    ASSERT_TRUE(restoreEnds());
    EXPECT_FALSE(keyring->item(keyringService));
    EXPECT_EQ(suppressRestore(), true);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SessionLifecycleTest, InteractiveSignInCutsARestoreShortWithoutSuppressingIt)
{
    // The held reply keeps the refresh in flight, so the cancel arrives mid-request.
    server.on("POST", tokenPath, FakeResponse::empty(503).heldUntilReleased());
    startRestore();
    ASSERT_TRUE(waitUntil([this] { return server.requests("POST", tokenPath).size() == 1; }));
    service->cancelSessionRestoreForInteractiveSignIn();
    EXPECT_FALSE(service->isRestoringSession());
    server.releaseHeldResponses();
    ASSERT_TRUE(waitUntil([this] { return server.inFlight() == 0; }));
    // A short wait lets any late callback run before the checks.
    QTest::qWait(50);
    EXPECT_EQ(suppressRestore(), std::nullopt) << "a restore that gave way decides nothing";
    EXPECT_TRUE(savedSession());
    EXPECT_FALSE(service->isSignedIn());
}

TEST_F(SessionLifecycleTest, SignOutDeletesTheSavedSessionAndTellsWhenItCannot)
{
    server.on("POST", tokenPath, FakeResponse::json(refreshReply(QStringLiteral("id-2"), QStringLiteral("refresh-2"), QStringLiteral("uid"))));
    server.on("POST", lookupPath, FakeResponse::json(lookupReply(QStringLiteral("uid"), QStringLiteral("a@b.c"))));
    startRestore();
    ASSERT_TRUE(restoreEnds());
    ASSERT_TRUE(service->isSignedIn());

    // Removal fails. Sign-out still clears the in-memory state, tries once more, keeps the record,
    // shows the storage error and sets the flag, so the record left behind is not restored.
    keyring->forceStatus(InMemorySecretItemBackend::Operation::remove, SecretStatus::failure);
    service->signOut();
    EXPECT_FALSE(service->isSignedIn());
    EXPECT_EQ(service->availableCreditUnits(), std::nullopt);
    EXPECT_EQ(backendSession.idToken(), std::nullopt);
    EXPECT_EQ(keyring->calls(InMemorySecretItemBackend::Operation::remove), 2) << "one retry at once";
    EXPECT_TRUE(savedSession());
    EXPECT_EQ(service->errorMessage(), localizedText("authSessionStorageFailed"));
    EXPECT_EQ(suppressRestore(), true);

    keyring->forceStatus(InMemorySecretItemBackend::Operation::remove, SecretStatus::success);
    service->signOut();
    EXPECT_FALSE(savedSession());
}

TEST_F(SessionLifecycleTest, OversizedRefreshTokenIsNotSaved)
{
    service = std::make_unique<AuthenticationService>(environment());
    AuthenticationServiceTestAccess(*service).signIn({QStringLiteral("uid"), {}, {}, {}, {}}, QStringLiteral("id"),
                                                     QString(16'385, u't'));
    // The flag and a placeholder item are set beforehand so the test can see that neither changes.
    defaults.setBoolean(suppressRestoreKey(), true);
    keyring->setItem(keyringService, "before");
    service->persistCurrentSession(true);
    EXPECT_EQ(keyring->item(keyringService), "before");
    EXPECT_EQ(service->errorMessage(), localizedText("authSessionStorageFailed"));
    EXPECT_EQ(suppressRestore(), true);
}

TEST_F(SessionLifecycleTest, MemoryOnlyPolicyNeverTouchesTheKeyring)
{
    AuthenticationServiceEnvironment unsigned_ = environment();
    // An unverified code signature selects a memory-only policy: no restore at configure, and no
    // keyring calls of any kind, yet sign-out still sets the flag.
    unsigned_.codeSignatureStatus = AuthenticationSessionStorage::CodeSignatureStatus::unverified;
    service = std::make_unique<AuthenticationService>(unsigned_);
    service->configureIfNeeded();
    EXPECT_FALSE(service->isRestoringSession());
    AuthenticationServiceTestAccess(*service).signIn({QStringLiteral("uid"), {}, {}, {}, {}}, QStringLiteral("id"), QStringLiteral("r"));
    service->persistCurrentSession(true);
    service->signOut();
    EXPECT_EQ(suppressRestore(), true);
    for (auto operation : {InMemorySecretItemBackend::Operation::read, InMemorySecretItemBackend::Operation::update,
                           InMemorySecretItemBackend::Operation::add, InMemorySecretItemBackend::Operation::remove})
        EXPECT_EQ(keyring->calls(operation), 0);
}

TEST_F(SessionLifecycleTest, AServiceThatGoesMidRestoreLeavesNoWorkBehind)
{
    // The refresh reply is held, and the service is destroyed while the request is in flight. The
    // late reply must leave the saved record and the flag as they were.
    server.on("POST", tokenPath, FakeResponse::json(refreshReply(QStringLiteral("id-2"), QStringLiteral("refresh-2"), QStringLiteral("uid"))).heldUntilReleased());
    startRestore();
    ASSERT_TRUE(waitUntil([this] { return server.requests("POST", tokenPath).size() == 1; }));
    service.reset();
    server.releaseHeldResponses();
    ASSERT_TRUE(waitUntil([this] { return server.inFlight() == 0; }));
    QTest::qWait(50);
    EXPECT_EQ(savedSession()->refreshToken, QStringLiteral("refresh-1"));
    EXPECT_EQ(suppressRestore(), std::nullopt);
}
