#pragma once

#include <array>
#include <optional>
#include <utility>

#include <QDateTime>
#include <QString>

#include "base/Json.h"
#include "base/RawValueEnum.h"

namespace lumerant {

enum class AccountType { standard, organization, employee };

template <>
struct RawValues<AccountType>
{
    static constexpr std::array cases{std::pair{AccountType::standard, "standard"},
                                      std::pair{AccountType::organization, "organization"},
                                      std::pair{AccountType::employee, "employee"}};
};

enum class AccountCreditMode { storekit, unlimited, allocated };

template <>
struct RawValues<AccountCreditMode>
{
    static constexpr std::array cases{std::pair{AccountCreditMode::storekit, "storekit"},
                                      std::pair{AccountCreditMode::unlimited, "unlimited"},
                                      std::pair{AccountCreditMode::allocated, "allocated"}};
};

// What the account views show of the status: pending until one is known.
enum class AccountVerificationStatus { pending, standard, organization, employee };

struct LocalizedCompanyNames
{
    QString zhHans;
    QString ko;
    QString en;
    QString ja;

    static LocalizedCompanyNames readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;
    bool operator==(const LocalizedCompanyNames &) const = default;
};

struct AccountOrganizationProfile
{
    QString id;
    LocalizedCompanyNames names;
    QString memberRole;

    static AccountOrganizationProfile readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;
    bool operator==(const AccountOrganizationProfile &) const = default;
};

struct AccountCreditPolicy
{
    AccountCreditMode mode = AccountCreditMode::storekit;
    std::optional<qint64> allocatedUnits;

    static AccountCreditPolicy readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;
    bool operator==(const AccountCreditPolicy &) const = default;
};

// The body of the backend's GET v1/account. Every key may be missing; a present one must be right.
struct AccountProfileResponse
{
    bool employee = false;
    std::optional<qint64> availableCreditUnits;
    std::optional<bool> quotaExempt;
    std::optional<AccountType> accountType;
    std::optional<bool> purchaseEligible;
    std::optional<AccountOrganizationProfile> organization;
    std::optional<AccountCreditPolicy> creditPolicy;

    static AccountProfileResponse readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;
    bool operator==(const AccountProfileResponse &) const = default;
};

// One verified account status, cached per user so that a restart shows it before the backend
// answers. It counts only while fresh and consistent (isValid).
struct CachedAccountStatusSnapshot
{
    bool employee = false;
    std::optional<qint64> availableCreditUnits;
    bool quotaExempt = false;
    std::optional<AccountType> accountType;
    std::optional<bool> purchaseEligible;
    std::optional<AccountOrganizationProfile> organization;
    std::optional<AccountCreditPolicy> creditPolicy;
    QDateTime verifiedAt;

    // Verified at most an hour before `now` (or five minutes after it, for clock differences), and
    // its fields agree with the kind of account it describes.
    bool isValid(const QDateTime &now) const;

    // "verifiedAt" is a number: seconds since 2001-01-01 00:00:00 UTC, with fraction.
    static CachedAccountStatusSnapshot readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;
    bool operator==(const CachedAccountStatusSnapshot &) const = default;

    static QDateTime referenceEpoch();
};

} // namespace lumerant
