/*
 * Stands in for the sign-in service behind the account views. Each getter reads a field of the
 * public State, and each operation the views can start increments a counter in Calls. Tests change
 * State directly and call publish() to emit stateChanged, as signIn() does itself. signOut() and
 * cancelSignIn() also change State and publish, mimicking the service's effect, while linking,
 * refreshing and retrying only count (linking also runs onLink). onLink and sessionDeletionFails
 * let a test watch the moment a link starts and force the kept-session error on sign-out.
 */
#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>

#include "views/account/AuthenticationAccess.h"

namespace lumerant::test {

// The sign-in service as the account views see it: plain fields the test sets (then calls
// publish()), and a count of every operation the views start.
class FakeAuthenticationAccess : public AuthenticationAccess
{
public:
    // An empty user means signed out. The defaults describe an idle, pending, unresolved account
    // with no organisation, no credits and no purchase eligibility.
    struct State
    {
        std::optional<AuthenticatedUser> user;
        bool isWorking = false;
        bool isDeletingAccount = false;
        std::optional<QString> errorMessage;
        QString displayName;
        std::optional<QString> organizationDisplayName;
        AccountVerificationStatus verification = AccountVerificationStatus::pending;
        bool resolved = false;
        bool refreshing = false;
        bool retrying = false;
        std::optional<QString> statusError;
        bool updateRequired = false;
        std::optional<qint64> credits;
        bool purchaseEligible = false;
    };
    // Each counter starts at zero and only ever increases, so a test can check both that a call
    // happened and how many times.
    struct Calls
    {
        int googleSignIn = 0;
        int appleSignIn = 0;
        int linkGoogle = 0;
        int linkApple = 0;
        int cancelSignIn = 0;
        int signOut = 0;
        int refreshToken = 0;
        int refreshAccountStatus = 0;
        int retryAccountStatusSync = 0;
    };

    State state;
    Calls calls;
    // Runs inside linkWithGoogle()/linkWithApple(), to see what the views had done by then.
    std::function<void()> onLink;
    // The saved session cannot be deleted: signOut() reports it as the service does.
    bool sessionDeletionFails = false;

    static AuthenticatedUser makeUser(const QString &id, QSet<QString> providers = {googleProviderID})
    {
        return {id, id + QStringLiteral("@example.com"), QStringLiteral("Name ") + id, std::nullopt, std::move(providers)};
    }
    // Copies the user's display name into State so displayName() returns it; a test may overwrite
    // it afterwards.
    void signIn(const AuthenticatedUser &user)
    {
        state.user = user;
        state.displayName = user.displayName;
        publish();
    }
    void publish() { Q_EMIT stateChanged(); }

    bool isSignedIn() const override { return state.user.has_value(); }
    std::optional<AuthenticatedUser> user() const override { return state.user; }
    bool isWorking() const override { return state.isWorking; }
    bool isDeletingAccount() const override { return state.isDeletingAccount; }
    std::optional<QString> errorMessage() const override { return state.errorMessage; }
    void clearErrorMessage() override
    {
        state.errorMessage.reset();
        publish();
    }
    // Signed out, the name falls back to the fixed "Account Details" text.
    QString displayName() const override { return state.user ? state.displayName : QStringLiteral("Account Details"); }
    // Joins "Google" and "Apple", in that order, with a middle dot. With neither provider linked
    // it returns "Account Details".
    QString providerNames() const override
    {
        QStringList names;
        if (hasGoogleProvider())
            names << QStringLiteral("Google");
        if (hasAppleProvider())
            names << QStringLiteral("Apple");
        return names.isEmpty() ? QStringLiteral("Account Details") : names.join(QStringLiteral(" · "));
    }
    bool hasGoogleProvider() const override { return state.user && state.user->providerIDs.contains(googleProviderID); }
    bool hasAppleProvider() const override { return state.user && state.user->providerIDs.contains(appleProviderID); }
    std::optional<QString> organizationDisplayName() const override { return state.organizationDisplayName; }
    AccountVerificationStatus accountVerificationStatus() const override { return state.verification; }
    bool isAccountStatusResolved() const override { return state.resolved; }
    bool isAccountStatusRefreshing() const override { return state.refreshing; }
    bool isAccountStatusRetrying() const override { return state.retrying; }
    std::optional<QString> accountStatusErrorMessage() const override { return state.statusError; }
    bool accountStatusUpdateRequired() const override { return state.updateRequired; }
    std::optional<qint64> availableCreditUnits() const override { return state.credits; }
    bool purchaseEligible() const override { return state.purchaseEligible; }

    // Only a plain sign-in, with no user id to link, is counted; a call carrying an id counts
    // nowhere.
    void startGoogleAuthorization(const std::optional<QString> &requiredLinkUserID) override
    {
        if (!requiredLinkUserID)
            ++calls.googleSignIn;
    }
    void startAppleSignIn() override { ++calls.appleSignIn; }
    void linkWithGoogle() override
    {
        ++calls.linkGoogle;
        if (onLink)
            onLink();
    }
    void linkWithApple() override
    {
        ++calls.linkApple;
        if (onLink)
            onLink();
    }
    // Ending the flow clears both the work flag and any error, then publishes so the views drop
    // the progress row.
    void cancelSignIn() override
    {
        ++calls.cancelSignIn;
        state.isWorking = false;
        state.errorMessage.reset();
        publish();
    }
    // The whole State is replaced, user included, before the optional error is set, so that error
    // survives the reset.
    void signOut() override
    {
        ++calls.signOut;
        state = State();
        if (sessionDeletionFails)
            state.errorMessage = QStringLiteral("Your current sign-in still works, but …");
        publish();
    }
    // These coroutines only count and finish at once, leaving State untouched.
    QCoro::Task<> refreshToken() override
    {
        ++calls.refreshToken;
        co_return;
    }
    QCoro::Task<> refreshAccountStatus() override
    {
        ++calls.refreshAccountStatus;
        co_return;
    }
    QCoro::Task<> retryAccountStatusSync() override
    {
        ++calls.retryAccountStatusSync;
        co_return;
    }
};

} // namespace lumerant::test
