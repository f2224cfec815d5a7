#include <gtest/gtest.h>

#include "app/AuthenticationEngineBridge.h"
#include "AuthenticationServiceFixture.h"

using namespace lumerant;
using namespace lumerant::test;
using namespace std::chrono_literals;

namespace {

// The account status of a signed-in session against the fake backend's GET v1/account.
class AccountStatusSyncTest : public AuthenticationServiceFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning());
        AuthenticationServiceTestAccess(service).signIn({QStringLiteral("uid"), {}, {}, {}, {}}, QStringLiteral("id-1"),
                                                        QStringLiteral("refresh-1"), clock.monotonicNow() + 3600s);
        service.configureIfNeeded();
    }

    std::shared_ptr<std::optional<bool>> refresh()
    {
        return started(service.refreshAccountStatus());
    }
    std::optional<bool> refreshNow()
    {
        const auto out = refresh();
        waitUntil([&] { return out->has_value(); });
        return *out;
    }
    qsizetype fetches() const { return server.requests("GET", accountPath).size(); }

    AuthenticationService service{environment()};
};

} // namespace

TEST_F(AccountStatusSyncTest, ConcurrentCallersShareOneFetch)
{
    server.on("GET", accountPath, FakeResponse::json(standardAccount(12)).withDelay(50ms));
    const QList<std::shared_ptr<std::optional<bool>>> answers{refresh(), refresh(), refresh()};
    EXPECT_TRUE(service.isAccountStatusRefreshing());
    ASSERT_TRUE(waitUntil([&] { return std::all_of(answers.cbegin(), answers.cend(), [](const auto &a) { return a->has_value(); }); }));
    for (const auto &answer : answers)
        EXPECT_EQ(**answer, true);
    EXPECT_EQ(fetches(), 1);
    const RecordedRequest request = server.requests("GET", accountPath).first();
    EXPECT_EQ(request.header("Authorization"), "Bearer id-1");
    EXPECT_EQ(request.header("X-Firebase-AppCheck"), "attestation");
    EXPECT_EQ(request.header("Accept"), "application/json");

    EXPECT_TRUE(service.isAccountStatusResolved());
    EXPECT_FALSE(service.isAccountStatusRefreshing());
    EXPECT_EQ(service.availableCreditUnits(), 12);
    EXPECT_TRUE(service.purchaseEligible());
    EXPECT_EQ(service.creditPolicy(), (AccountCreditPolicy{AccountCreditMode::storekit, std::nullopt}));
    EXPECT_TRUE(AccountStatusSnapshotStore(defaults, [this] { return clock.wallNow(); }).snapshot(QStringLiteral("uid")));
}

TEST_F(AccountStatusSyncTest, AnswersAndTheirStatus)
{
    struct Row
    {
        const char *name;
        FakeResponse answer;
        bool applied;
        std::optional<QString> error;
        bool updateRequired;
        bool retrying;
        // Tried once more after 0.3 s.
        bool transient = false;
    };
    const Row rows[] = {
        {"staff by the flag alone", FakeResponse::json(R"({"employee":true})"), true, std::nullopt, false, false},
        {"update required", FakeResponse::json(R"({"error":"upgrade"})", 426), false, localizedText("accountStatusServiceError"), true, false},
        {"426 that is not JSON", FakeResponse::bytes("upgrade", "text/plain", 426), false, localizedText("accountStatusServiceError"), false, true, true},
        {"inconsistent answer", FakeResponse::json("{}"), false, localizedText("accountStatusServiceError"), false, true},
        {"answer over the cap", FakeResponse::json(QByteArray(R"({"pad":")") + QByteArray(256'000, 'x') + "\"}").withChunkedEncoding(),
         false, localizedText("accountStatusServiceError"), false, true, true},
        {"not found", FakeResponse::json("{}", 404), false, localizedText("accountStatusServiceError"), false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        service.signOut();
        AuthenticationServiceTestAccess(service).signIn({QStringLiteral("uid"), {}, {}, {}, {}}, QStringLiteral("id-1"),
                                                        QStringLiteral("refresh-1"), clock.monotonicNow() + 3600s);
        server.on("GET", accountPath, row.answer);
        const auto answer = refresh();
        if (row.transient) {
            ASSERT_TRUE(advanceWhenSleeping(300ms));
        }
        ASSERT_TRUE(waitUntil([&] { return answer->has_value(); }));
        EXPECT_EQ(**answer, row.applied);
        EXPECT_EQ(service.isAccountStatusResolved(), row.applied);
        EXPECT_EQ(service.accountStatusErrorMessage(), row.error);
        EXPECT_EQ(service.accountStatusUpdateRequired(), row.updateRequired);
        EXPECT_EQ(service.isAccountStatusRetrying(), row.retrying);
    }
    // The staff answer once more, for what the flag alone implies.
    service.signOut();
    AuthenticationServiceTestAccess(service).signIn({QStringLiteral("uid"), {}, {}, {}, {}}, QStringLiteral("id-1"),
                                                    QStringLiteral("refresh-1"), clock.monotonicNow() + 3600s);
    server.on("GET", accountPath, FakeResponse::json(R"({"employee":true})"));
    EXPECT_EQ(refreshNow(), true);
    EXPECT_TRUE(service.quotaExempt());
    EXPECT_EQ(service.accountType(), AccountType::employee);
    EXPECT_EQ(service.creditPolicy()->mode, AccountCreditMode::unlimited);
    EXPECT_FALSE(service.purchaseEligible());
}

TEST_F(AccountStatusSyncTest, TransientFailuresRetryOnTheSchedule)
{
    server.on("GET", accountPath, FakeHttpsServer::sequence({FakeResponse::json("{}", 503), FakeResponse::json("{}", 503), FakeResponse::json("{}", 503),
                                                             FakeResponse::json(standardAccount(3))}));
    const auto first = refresh();
    ASSERT_TRUE(advanceWhenSleeping(300ms));
    ASSERT_TRUE(waitUntil([&] { return first->has_value(); }));
    EXPECT_EQ(**first, false);
    EXPECT_EQ(fetches(), 2) << "a second attempt 0.3 s later";
    EXPECT_EQ(service.accountStatusErrorMessage(), localizedText("accountStatusNetworkError"));
    EXPECT_TRUE(service.isAccountStatusRetrying());

    ASSERT_TRUE(advanceWhenSleeping(3s));
    ASSERT_TRUE(advanceWhenSleeping(300ms));
    ASSERT_TRUE(waitUntil([&] { return service.isAccountStatusResolved(); }));
    EXPECT_EQ(fetches(), 4);
    EXPECT_EQ(service.availableCreditUnits(), 3);
    EXPECT_FALSE(service.isAccountStatusRetrying());
    EXPECT_EQ(service.accountStatusErrorMessage(), std::nullopt);
}

TEST_F(AccountStatusSyncTest, ManualRetryRestartsTheSchedule)
{
    server.on("GET", accountPath, FakeResponse::json("{}", 404));
    EXPECT_EQ(refreshNow(), false);
    ASSERT_TRUE(service.isAccountStatusRetrying());
    const auto manual = std::make_shared<std::optional<bool>>();
    [](AuthenticationService &s, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
        co_await s.retryAccountStatusSync();
        *out = true;
    }(service, manual);
    ASSERT_TRUE(waitUntil([&] { return manual->has_value(); }));
    EXPECT_EQ(fetches(), 2);
    EXPECT_TRUE(service.isAccountStatusRetrying());
    // The new loop starts from the first delay.
    ASSERT_TRUE(advanceWhenSleeping(3s));
    ASSERT_TRUE(waitUntil([&] { return fetches() == 3; }));
}

TEST_F(AccountStatusSyncTest, RefusedTokenIsRenewedOnceBeforeItCounts)
{
    server.on("GET", accountPath, FakeHttpsServer::sequence({FakeResponse::json("{}", 401), FakeResponse::json(standardAccount(5))}));
    server.on("POST", tokenPath, FakeResponse::json(refreshReply(QStringLiteral("id-2"), QStringLiteral("refresh-2"), QStringLiteral("uid"))));
    EXPECT_EQ(refreshNow(), true);
    ASSERT_EQ(fetches(), 2);
    EXPECT_EQ(server.requests("POST", tokenPath).size(), 1);
    EXPECT_EQ(server.requests("GET", accountPath).at(1).header("Authorization"), "Bearer id-2");
    EXPECT_EQ(service.availableCreditUnits(), 5);
}

TEST_F(AccountStatusSyncTest, SignOutWhileFetchingChangesNothing)
{
    server.on("GET", accountPath, FakeResponse::json(standardAccount(7)).heldUntilReleased());
    const auto answer = refresh();
    ASSERT_TRUE(waitUntil([&] { return fetches() == 1; }));
    service.signOut();
    server.releaseHeldResponses();
    ASSERT_TRUE(waitUntil([&] { return answer->has_value(); }));
    EXPECT_EQ(**answer, false);
    EXPECT_FALSE(service.isAccountStatusResolved());
    EXPECT_EQ(service.availableCreditUnits(), std::nullopt);
    EXPECT_FALSE(service.isAccountStatusRefreshing());
}

TEST_F(AccountStatusSyncTest, EngineBridgeRefreshesAndSignsOut)
{
    server.on("GET", accountPath, FakeResponse::json(standardAccount(2)));
    AuthenticationEngineBridge bridge(service);
    AccountStatusRefresher &refresher = bridge;
    const auto done = started([](AccountStatusRefresher &r) -> QCoro::Task<bool> {
        co_await r.refreshAccountStatus();
        co_return true;
    }(refresher));
    ASSERT_TRUE(waitUntil([&] { return done->has_value(); }));
    EXPECT_EQ(service.availableCreditUnits(), 2);

    static_cast<LocalSignOut &>(bridge).signOutLocally();
    EXPECT_FALSE(service.isSignedIn());
    EXPECT_EQ(backendSession.idToken(), std::nullopt);
}
