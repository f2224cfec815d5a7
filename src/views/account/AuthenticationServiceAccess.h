/*
 * Declares the production AuthenticationAccess. It is a final class holding a reference to
 * AuthenticationService, and it overrides every pure virtual of the interface with a forwarding
 * call.
 */
#pragma once

#include "views/account/AuthenticationAccess.h"

namespace lumerant {

// A forward declaration is enough here, because the class only holds a reference to the service.
class AuthenticationService;

// The account sheet's and the credits page's view of the application's sign-in service: every
// read and call goes straight to the service, and each of its changes is passed on.
class AuthenticationServiceAccess final : public AuthenticationAccess
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthenticationServiceAccess)

public:
    // The service is taken by reference and not owned; parent only governs this object's own Qt
    // ownership.
    explicit AuthenticationServiceAccess(AuthenticationService &service, QObject *parent = nullptr);

    bool isSignedIn() const override;
    std::optional<AuthenticatedUser> user() const override;
    bool isWorking() const override;
    bool isDeletingAccount() const override;
    std::optional<QString> errorMessage() const override;
    void clearErrorMessage() override;

    QString displayName() const override;
    QString providerNames() const override;
    bool hasGoogleProvider() const override;
    bool hasAppleProvider() const override;
    std::optional<QString> organizationDisplayName() const override;
    AccountVerificationStatus accountVerificationStatus() const override;

    bool isAccountStatusResolved() const override;
    bool isAccountStatusRefreshing() const override;
    bool isAccountStatusRetrying() const override;
    std::optional<QString> accountStatusErrorMessage() const override;
    bool accountStatusUpdateRequired() const override;
    std::optional<qint64> availableCreditUnits() const override;
    bool purchaseEligible() const override;

    void startGoogleAuthorization(const std::optional<QString> &requiredLinkUserID) override;
    void startAppleSignIn() override;
    void linkWithGoogle() override;
    void linkWithApple() override;
    void cancelSignIn() override;
    void signOut() override;
    QCoro::Task<> refreshToken() override;
    QCoro::Task<> refreshAccountStatus() override;
    QCoro::Task<> retryAccountStatusSync() override;

private:
    // A reference member cannot be null or reseated. Together with the disabled copy and move, it
    // ties this object to one service for its whole life, and that service must outlive it.
    AuthenticationService &m_service;
};

} // namespace lumerant
