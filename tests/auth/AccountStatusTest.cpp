#include <gtest/gtest.h>

#include "auth/AccountStatusSnapshotStore.h"
#include "base/Preferences.h"
#include "support/TestEnvironment.h"

using namespace lumerant;

namespace {

const QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);

CachedAccountStatusSnapshot standardSnapshot()
{
    CachedAccountStatusSnapshot snapshot;
    snapshot.availableCreditUnits = 40;
    snapshot.verifiedAt = now;
    return snapshot;
}

CachedAccountStatusSnapshot staffSnapshot()
{
    CachedAccountStatusSnapshot snapshot;
    snapshot.employee = true;
    snapshot.quotaExempt = true;
    snapshot.verifiedAt = now;
    return snapshot;
}

CachedAccountStatusSnapshot organizationSnapshot(AccountCreditMode mode)
{
    CachedAccountStatusSnapshot snapshot;
    snapshot.accountType = AccountType::organization;
    snapshot.organization = AccountOrganizationProfile{QStringLiteral("org"), {}, QStringLiteral("member")};
    snapshot.creditPolicy = AccountCreditPolicy{mode, 100};
    snapshot.availableCreditUnits = 10;
    snapshot.verifiedAt = now;
    return snapshot;
}

template <typename F>
CachedAccountStatusSnapshot changed(CachedAccountStatusSnapshot snapshot, F change)
{
    change(snapshot);
    return snapshot;
}

} // namespace

TEST(AccountStatus, SnapshotValidity)
{
    using S = CachedAccountStatusSnapshot;
    struct Row
    {
        const char *name;
        S snapshot;
        bool valid;
    };
    const Row rows[] = {
        {"standard", standardSnapshot(), true},
        {"an hour old", changed(standardSnapshot(), [](S &s) { s.verifiedAt = now.addSecs(-3600); }), true},
        {"an hour and a half-second old", changed(standardSnapshot(), [](S &s) { s.verifiedAt = now.addMSecs(-3600500); }), false},
        {"five minutes ahead", changed(standardSnapshot(), [](S &s) { s.verifiedAt = now.addSecs(300); }), true},
        {"301 s ahead", changed(standardSnapshot(), [](S &s) { s.verifiedAt = now.addSecs(301); }), false},
        {"standard without units", changed(standardSnapshot(), [](S &s) { s.availableCreditUnits.reset(); }), false},
        {"standard with -1 units", changed(standardSnapshot(), [](S &s) { s.availableCreditUnits = -1; }), false},
        {"standard, not eligible", changed(standardSnapshot(), [](S &s) { s.purchaseEligible = false; }), false},
        {"standard, eligible", changed(standardSnapshot(), [](S &s) { s.purchaseEligible = true; }), true},
        {"standard with organisation",
         changed(standardSnapshot(), [](S &s) { s.organization = AccountOrganizationProfile{}; }), false},
        {"type standard but staff flag", changed(standardSnapshot(), [](S &s) { s.employee = true; s.accountType = AccountType::standard; }), false},
        {"staff", staffSnapshot(), true},
        {"staff, not exempt", changed(staffSnapshot(), [](S &s) { s.quotaExempt = false; }), false},
        {"staff with units", changed(staffSnapshot(), [](S &s) { s.availableCreditUnits = 0; }), false},
        {"type employee without flag",
         changed(staffSnapshot(), [](S &s) { s.employee = false; s.accountType = AccountType::employee; }), false},
        {"organisation, allocated", organizationSnapshot(AccountCreditMode::allocated), true},
        {"organisation, allocated without units",
         changed(organizationSnapshot(AccountCreditMode::allocated), [](S &s) { s.creditPolicy->allocatedUnits.reset(); }), false},
        {"organisation, store credits", organizationSnapshot(AccountCreditMode::storekit), false},
        {"organisation, no policy, exempt", changed(organizationSnapshot(AccountCreditMode::allocated), [](S &s) {
             s.creditPolicy.reset(); s.quotaExempt = true; s.availableCreditUnits.reset(); }), true},
        {"organisation, no policy, not exempt",
         changed(organizationSnapshot(AccountCreditMode::allocated), [](S &s) { s.creditPolicy.reset(); }), false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.snapshot.isValid(now), row.valid) << row.name;
}

TEST(AccountStatus, ProfileResponseDecoding)
{
    const auto empty = decodeJson<AccountProfileResponse>("{}");
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.value(), AccountProfileResponse{});

    const auto full = decodeJson<AccountProfileResponse>(
        R"({"employee":false,"available_credit_units":9007199254740993,"account_type":"organization",
            "organization":{"id":"o","names":{"zh_hans":"z","ko":"k","en":"e","ja":"j"},"member_role":"admin"},
            "credit_policy":{"mode":"allocated","allocated_units":5},"quota_exempt":null})");
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(full.value().availableCreditUnits, qint64(9007199254740993));
    EXPECT_EQ(full.value().organization->names.zhHans, QStringLiteral("z"));
    EXPECT_FALSE(full.value().quotaExempt);

    for (const char *bad : {R"({"account_type":"admin"})", R"({"employee":1})", R"({"quota_exempt":"true"})",
                            R"({"available_credit_units":1.5})", R"({"credit_policy":{"allocated_units":1}})",
                            R"({"organization":{"id":"o","names":{"en":"e"},"member_role":"m"}})"})
        EXPECT_FALSE(decodeJson<AccountProfileResponse>(bad).ok()) << bad;
}

TEST(AccountStatus, SnapshotStoredFormUsesTheReferenceEpoch)
{
    CachedAccountStatusSnapshot snapshot = standardSnapshot();
    snapshot.verifiedAt = CachedAccountStatusSnapshot::referenceEpoch().addMSecs(1500);
    const QJsonObject object = encodeJsonValue(snapshot).toObject();
    EXPECT_DOUBLE_EQ(object.value(QStringLiteral("verifiedAt")).toDouble(), 1.5);
    EXPECT_FALSE(object.contains(QStringLiteral("accountType")));
    EXPECT_TRUE(object.contains(QStringLiteral("quotaExempt")));
    const auto decoded = decodeJson<CachedAccountStatusSnapshot>(encodeJson(snapshot));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), snapshot);
    EXPECT_FALSE(decodeJson<CachedAccountStatusSnapshot>(R"({"employee":false,"quotaExempt":false})").ok());
}

TEST(AccountStatus, SnapshotStoreKeysAndFreshness)
{
    Preferences defaults(QStringLiteral("snapshots"), test::isolatedRoot() + QStringLiteral("/snapshot-prefs"));
    QDateTime clock = now;
    AccountStatusSnapshotStore store(defaults, [&clock] { return clock; });

    EXPECT_FALSE(AccountStatusSnapshotStore::storageKey(QStringLiteral(" \n")));
    const auto key = AccountStatusSnapshotStore::storageKey(QStringLiteral("uid"));
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, QStringLiteral("com.talverin.lumerant.firebase.verifiedAccountStatus.v3.17b788a70eeccbdc2fcb2d2d3db216c02fa88ac668beeb164bb2328c864bf3f4"));
    EXPECT_NE(AccountStatusSnapshotStore::storageKey(QStringLiteral(" uid")), key);

    store.save(standardSnapshot(), QStringLiteral("uid"));
    ASSERT_TRUE(defaults.bytes(*key));
    EXPECT_EQ(store.snapshot(QStringLiteral("uid")), standardSnapshot());
    EXPECT_FALSE(store.snapshot(QStringLiteral("other")));

    // An expired snapshot is not written over a fresh one, and an old entry is not returned.
    store.save(changed(standardSnapshot(), [](auto &s) { s.verifiedAt = now.addSecs(-7200); }), QStringLiteral("uid"));
    EXPECT_EQ(store.snapshot(QStringLiteral("uid")), standardSnapshot());
    clock = now.addSecs(3601);
    EXPECT_FALSE(store.snapshot(QStringLiteral("uid")));
    EXPECT_TRUE(defaults.contains(*key));
}
