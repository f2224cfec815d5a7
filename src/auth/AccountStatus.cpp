/*
 * Reads and writes the server's account profile and the locally cached status snapshot as JSON
 * through JsonReader and JsonWriter. The server form uses snake_case keys and the snapshot uses
 * camelCase ones. The snapshot also stores verifiedAt as seconds from a fixed reference epoch.
 * isValid() decides whether a cached snapshot can still be used: it must be recent, and its fields
 * must agree with one account kind.
 */
#include "auth/AccountStatus.h"

#include <cmath>

namespace lumerant {

LocalizedCompanyNames LocalizedCompanyNames::readJson(JsonReader &reader)
{
    LocalizedCompanyNames names;
    names.zhHans = reader.required<QString>("zh_hans");
    names.ko = reader.required<QString>("ko");
    names.en = reader.required<QString>("en");
    names.ja = reader.required<QString>("ja");
    return names;
}

void LocalizedCompanyNames::writeJson(JsonWriter &writer) const
{
    writer.required("zh_hans", zhHans);
    writer.required("ko", ko);
    writer.required("en", en);
    writer.required("ja", ja);
}

AccountOrganizationProfile AccountOrganizationProfile::readJson(JsonReader &reader)
{
    AccountOrganizationProfile profile;
    profile.id = reader.required<QString>("id");
    profile.names = reader.required<LocalizedCompanyNames>("names");
    profile.memberRole = reader.required<QString>("member_role");
    return profile;
}

void AccountOrganizationProfile::writeJson(JsonWriter &writer) const
{
    writer.required("id", id);
    writer.required("names", names);
    writer.required("member_role", memberRole);
}

AccountCreditPolicy AccountCreditPolicy::readJson(JsonReader &reader)
{
    AccountCreditPolicy policy;
    policy.mode = reader.required<AccountCreditMode>("mode");
    policy.allocatedUnits = reader.optional<qint64>("allocated_units");
    return policy;
}

void AccountCreditPolicy::writeJson(JsonWriter &writer) const
{
    writer.required("mode", mode);
    writer.optional("allocated_units", allocatedUnits);
}

AccountProfileResponse AccountProfileResponse::readJson(JsonReader &reader)
{
    AccountProfileResponse response;
    // A missing employee flag reads as false here, whereas the snapshot requires the flag.
    response.employee = reader.optional<bool>("employee").value_or(false);
    response.availableCreditUnits = reader.optional<qint64>("available_credit_units");
    response.quotaExempt = reader.optional<bool>("quota_exempt");
    response.accountType = reader.optional<AccountType>("account_type");
    response.purchaseEligible = reader.optional<bool>("purchase_eligible");
    response.organization = reader.optional<AccountOrganizationProfile>("organization");
    response.creditPolicy = reader.optional<AccountCreditPolicy>("credit_policy");
    return response;
}

void AccountProfileResponse::writeJson(JsonWriter &writer) const
{
    writer.required("employee", employee);
    writer.optional("available_credit_units", availableCreditUnits);
    writer.optional("quota_exempt", quotaExempt);
    writer.optional("account_type", accountType);
    writer.optional("purchase_eligible", purchaseEligible);
    writer.optional("organization", organization);
    writer.optional("credit_policy", creditPolicy);
}

QDateTime CachedAccountStatusSnapshot::referenceEpoch()
{
    // Fixed in UTC, so stored seconds mean the same instant in any time zone.
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

CachedAccountStatusSnapshot CachedAccountStatusSnapshot::readJson(JsonReader &reader)
{
    CachedAccountStatusSnapshot snapshot;
    snapshot.employee = reader.required<bool>("employee");
    snapshot.availableCreditUnits = reader.optional<qint64>("availableCreditUnits");
    snapshot.quotaExempt = reader.required<bool>("quotaExempt");
    snapshot.accountType = reader.optional<AccountType>("accountType");
    snapshot.purchaseEligible = reader.optional<bool>("purchaseEligible");
    snapshot.organization = reader.optional<AccountOrganizationProfile>("organization");
    snapshot.creditPolicy = reader.optional<AccountCreditPolicy>("creditPolicy");
    const double seconds = reader.required<double>("verifiedAt");
    // Seconds are rounded to whole milliseconds; for example, 1.25 s becomes 1250 ms after the
    // epoch.
    snapshot.verifiedAt = referenceEpoch().addMSecs(std::llround(seconds * 1000.0));
    return snapshot;
}

void CachedAccountStatusSnapshot::writeJson(JsonWriter &writer) const
{
    writer.required("employee", employee);
    writer.optional("availableCreditUnits", availableCreditUnits);
    writer.required("quotaExempt", quotaExempt);
    writer.optional("accountType", accountType);
    writer.optional("purchaseEligible", purchaseEligible);
    writer.optional("organization", organization);
    writer.optional("creditPolicy", creditPolicy);
    // The inverse of readJson's conversion, written as a fractional number of seconds.
    writer.required("verifiedAt", referenceEpoch().msecsTo(verifiedAt) / 1000.0);
}

bool CachedAccountStatusSnapshot::isValid(const QDateTime &now) const
{
    // An invalid time on either side makes the snapshot unusable.
    if (!verifiedAt.isValid() || !now.isValid())
        return false;
    const double age = verifiedAt.msecsTo(now) / 1000.0;
    // Allows a verification time up to 300 s ahead of now and an age up to 3600 s. For example,
    // 3601 s ago or 301 s ahead is refused.
    if (age < -300 || age > 3600)
        return false;

    // Without a credit policy the mode is inferred: quota-exempt means unlimited, otherwise
    // storekit.
    const AccountCreditMode mode = creditPolicy ? creditPolicy->mode
                                                : (quotaExempt ? AccountCreditMode::unlimited : AccountCreditMode::storekit);
    // The account type defaults from the employee flag, and an explicit type must agree with that
    // flag.
    const AccountType kind = accountType.value_or(employee ? AccountType::employee : AccountType::standard);
    if ((kind == AccountType::employee) != employee)
        return false;

    const bool unitsPresentAndNotNegative = availableCreditUnits && *availableCreditUnits >= 0;
    switch (kind) {
    case AccountType::employee:
        // An employee must be exempt and unlimited, carry no credit count, and not be marked
        // purchase-eligible.
        return quotaExempt && !availableCreditUnits && purchaseEligible != true && mode == AccountCreditMode::unlimited;
    case AccountType::standard:
        // A standard account needs a non-negative credit count, no organization, storekit mode,
        // and eligibility that is not explicitly false.
        return !quotaExempt && purchaseEligible != false && !organization && mode == AccountCreditMode::storekit
            && unitsPresentAndNotNegative;
    case AccountType::organization:
        if (!organization || purchaseEligible == true)
            return false;
        // For an organization the mode decides: unlimited needs exemption and no count, allocated
        // needs non-negative counts on both the account and the policy, and storekit is refused.
        switch (mode) {
        case AccountCreditMode::unlimited:
            return quotaExempt && !availableCreditUnits;
        case AccountCreditMode::allocated:
            // creditPolicy is dereferenced without a check because the inferred mode is only
            // unlimited or storekit, so allocated can only come from an actual policy.
            return !quotaExempt && unitsPresentAndNotNegative && creditPolicy->allocatedUnits
                && *creditPolicy->allocatedUnits >= 0;
        case AccountCreditMode::storekit:
            return false;
        }
    }
    // Reached only for enum values outside the listed ones.
    return false;
}

} // namespace lumerant
