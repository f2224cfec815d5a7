/*
 * Tests how a signed-in session supplies ID tokens, refreshing them through a fake secure-token
 * endpoint. Each test places a session straight into the service with tokens expiring a chosen
 * time after the fake clock's now. It then asks validIDToken for a token, optionally forcing a
 * refresh or naming a token the caller saw rejected. Cases check that concurrent callers share one
 * refresh, the refresh margin, how an ended session or failed refresh is handled, and that a
 * sign-out during a refresh discards its result.
 */
#include <gtest/gtest.h>

#include "AuthenticationServiceFixture.h"

using namespace lumerant;
using namespace lumerant::test;
using namespace std::chrono_literals;

namespace {

using TokenResult = Result<std::optional<QString>, AppError>;

// The ID-token supply of a signed-in session against the fake secure-token endpoint.
class TokenSupplyTest : public AuthenticationServiceFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(server.isRunning()); }

    // Expiry counts from the fake monotonic clock, so clock.advance moves a session toward its
    // refresh margin without real waiting.
    void signIn(Clock::Duration expiresIn)
    {
        AuthenticationServiceTestAccess(service).signIn({QStringLiteral("uid"), {}, {}, {}, {}}, QStringLiteral("id-1"),
                                                        QStringLiteral("refresh-1"), clock.monotonicNow() + expiresIn);
        service.configureIfNeeded();
        ASSERT_TRUE(service.isReady());
    }

    // Returns a shared slot that the started task fills, so several requests can be pending at
    // once.
    std::shared_ptr<std::optional<TokenResult>> ask(bool force = false, std::optional<QString> replacing = std::nullopt)
    {
        return started(service.validIDToken(force, std::move(replacing)));
    }

    std::optional<QString> tokenNow(bool force = false, std::optional<QString> replacing = std::nullopt)
    {
        const auto out = ask(force, std::move(replacing));
        // A timeout and an error both come back as the text <failed>, which no expected token
        // matches.
        if (!waitUntil([&] { return out->has_value(); }) || !**out)
            return QStringLiteral("<failed>");
        return (*out)->value();
    }

    AuthenticationService service{environment()};
};

} // namespace

TEST_F(TokenSupplyTest, ConcurrentCallersShareOneRefresh)
{
    // The 50 ms delay keeps the refresh in flight while all three callers ask, so they join the
    // same request.
    server.on("POST", tokenPath,
              FakeResponse::json(refreshReply(QStringLiteral("id-2"), QStringLiteral("refresh-2"), QStringLiteral("uid"))).withDelay(50ms));
    signIn(10s);
    QList<std::shared_ptr<std::optional<TokenResult>>> answers{ask(), ask(), ask()};
    ASSERT_TRUE(waitUntil([&] { return std::all_of(answers.cbegin(), answers.cend(), [](const auto &a) { return a->has_value(); }); }));
    for (const auto &answer : answers) {
        ASSERT_TRUE(**answer);
        EXPECT_EQ((*answer)->value(), QStringLiteral("id-2"));
    }
    EXPECT_EQ(server.requests("POST", tokenPath).size(), 1);
    EXPECT_EQ(backendSession.idToken(), QStringLiteral("id-2"));
    EXPECT_EQ(savedSession()->refreshToken, QStringLiteral("refresh-2"));
    // The refreshed session is written back to the keyring once, as an update.
    EXPECT_EQ(keyring->calls(InMemorySecretItemBackend::Operation::update), 1) << "persisted once";

    // The backend session asks through the installed provider; a fresh token needs no refresh.
    const auto context = awaitResult(backendSession.authorizationContext());
    ASSERT_TRUE(context.ok());
    EXPECT_EQ(context.value().idToken, QStringLiteral("id-2"));
    EXPECT_EQ(server.requests("POST", tokenPath).size(), 1);
}

TEST_F(TokenSupplyTest, RefreshMarginAndRejectedTokens)
{
    server.on("POST", tokenPath,
              FakeResponse::json(refreshReply(QStringLiteral("id-2"), QStringLiteral("refresh-2"), QStringLiteral("uid"), QStringLiteral("36OO"))));
    // 301 s left is above the 300 s margin, so the held token is returned without a request; a
    // forced request naming a different token counts as already replaced.
    signIn(301s);
    EXPECT_EQ(tokenNow(), QStringLiteral("id-1"));
    EXPECT_EQ(tokenNow(true, QStringLiteral("older-token")), QStringLiteral("id-1")) << "already replaced";
    EXPECT_TRUE(server.requests().isEmpty());

    clock.advance(1s);
    EXPECT_EQ(tokenNow(), QStringLiteral("id-2")) << "300 s left is not enough";
    // An unreadable lifetime counts as an hour.
    clock.advance(3299s);
    // The reply gives the new token 3600 s from its refresh; 3299 s later 301 s remain, so no
    // second request is made until the caller reports id-2 itself as rejected.
    EXPECT_EQ(tokenNow(), QStringLiteral("id-2"));
    EXPECT_EQ(server.requests("POST", tokenPath).size(), 1);
    EXPECT_EQ(tokenNow(true, QStringLiteral("id-2")), QStringLiteral("id-2"));
    EXPECT_EQ(server.requests("POST", tokenPath).size(), 2) << "a rejected current token forces a refresh";
}

TEST_F(TokenSupplyTest, AnEndedSessionSignsOutLocally)
{
    struct Row
    {
        const char *name;
        FakeResponse reply;
        std::optional<AppError::Kind> error;
    };
    const Row rows[] = {
        {"refresh token expired", FakeResponse::json(R"({"error":{"message":"TOKEN_EXPIRED"}})", 400), AppError::Kind::signInRequired},
        {"reply for another user", FakeResponse::json(refreshReply(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("other"))),
         AppError::Kind::signInRequired},
        {"service down", FakeResponse::empty(503), AppError::Kind::network},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        server.on("POST", tokenPath, row.reply);
        // Each row signs in again with an already expired token, so the ask must refresh. An
        // expired refresh token or a reply for another user ends the session and clears the
        // backend's token; an unavailable service gives a network error and keeps both.
        signIn(0s);
        const auto answer = ask();
        ASSERT_TRUE(waitUntil([&] { return answer->has_value(); }));
        ASSERT_FALSE(**answer);
        EXPECT_EQ((*answer)->error().kind(), row.error);
        EXPECT_EQ(service.isSignedIn(), row.error == AppError::Kind::network);
        EXPECT_EQ(backendSession.idToken().has_value(), row.error == AppError::Kind::network);
    }
}

TEST_F(TokenSupplyTest, SignOutDuringARefreshDropsItsResult)
{
    server.on("POST", tokenPath,
              FakeResponse::json(refreshReply(QStringLiteral("id-2"), QStringLiteral("refresh-2"), QStringLiteral("uid"))).heldUntilReleased());
    signIn(0s);
    const auto first = ask();
    const auto second = ask();
    ASSERT_TRUE(waitUntil([&] { return server.requests("POST", tokenPath).size() == 1; }));
    // Signing out while the shared refresh is held: both callers then get no token, without error,
    // and the late reply is neither applied nor saved.
    service.signOut();
    server.releaseHeldResponses();
    ASSERT_TRUE(waitUntil([&] { return first->has_value() && second->has_value(); }));
    for (const auto &answer : {first, second}) {
        ASSERT_TRUE(**answer);
        EXPECT_EQ((*answer)->value(), std::nullopt);
    }
    EXPECT_FALSE(service.isSignedIn());
    EXPECT_EQ(backendSession.idToken(), std::nullopt);
    EXPECT_FALSE(savedSession());
}

TEST_F(TokenSupplyTest, ManualRefreshReportsWhatWentWrong)
{
    server.on("POST", tokenPath, FakeResponse::empty(503));
    signIn(3600s);
    const auto failed = started([](AuthenticationService &s) -> QCoro::Task<bool> {
        co_await s.refreshToken();
        co_return true;
    }(service));
    ASSERT_TRUE(waitUntil([&] { return failed->has_value(); }));
    // A failed manual refresh reports the service as unavailable but keeps the session.
    EXPECT_EQ(service.errorMessage(), localizedText("authServiceUnavailable"));
    EXPECT_TRUE(service.isSignedIn());

    // Without a refresh session the forced refresh ends the session.
    AuthenticationServiceTestAccess(service).signIn({QStringLiteral("uid"), {}, {}, {}, {}}, QStringLiteral("id-1"));
    const auto expired = started([](AuthenticationService &s) -> QCoro::Task<bool> {
        co_await s.refreshToken();
        co_return true;
    }(service));
    ASSERT_TRUE(waitUntil([&] { return expired->has_value(); }));
    EXPECT_FALSE(service.isSignedIn());
    EXPECT_EQ(service.errorMessage(), localizedText("authSessionExpired"));
}
