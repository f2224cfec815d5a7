#pragma once

#include <optional>

#include <QCoroTask>
#include <QObject>
#include <QString>

#include "views/account/AccountTypes.h"

namespace lumerant {

// What the account sheet and the credits page read of the sign-in service and may ask of it. The
// application implements it over AuthenticationService; view tests over a fake. None of the
// operations throws or returns a failure: failures arrive as errorMessage().
class AuthenticationAccess : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isSignedIn() const = 0;
    virtual std::optional<AuthenticatedUser> user() const = 0;
    virtual bool isWorking() const = 0;
    virtual bool isDeletingAccount() const = 0;
    virtual std::optional<QString> errorMessage() const = 0;
    virtual void clearErrorMessage() = 0;

    virtual QString displayName() const = 0;
    virtual QString providerNames() const = 0;
    virtual bool hasGoogleProvider() const = 0;
    virtual bool hasAppleProvider() const = 0;
    virtual std::optional<QString> organizationDisplayName() const = 0;
    virtual AccountVerificationStatus accountVerificationStatus() const = 0;

    virtual bool isAccountStatusResolved() const = 0;
    virtual bool isAccountStatusRefreshing() const = 0;
    virtual bool isAccountStatusRetrying() const = 0;
    virtual std::optional<QString> accountStatusErrorMessage() const = 0;
    virtual bool accountStatusUpdateRequired() const = 0;
    virtual std::optional<qint64> availableCreditUnits() const = 0;
    virtual bool purchaseEligible() const = 0;

    // A plain sign-in without a user id, a link to that user with one.
    virtual void startGoogleAuthorization(const std::optional<QString> &requiredLinkUserID) = 0;
    // The Apple flow with the sign-in purpose.
    virtual void startAppleSignIn() = 0;
    virtual void linkWithGoogle() = 0;
    virtual void linkWithApple() = 0;
    virtual void cancelSignIn() = 0;
    virtual void signOut() = 0;
    virtual QCoro::Task<> refreshToken() = 0;
    virtual QCoro::Task<> refreshAccountStatus() = 0;
    virtual QCoro::Task<> retryAccountStatusSync() = 0;

Q_SIGNALS:
    // Any of the values above changed.
    void stateChanged();
};

} // namespace lumerant
