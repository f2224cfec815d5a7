#pragma once

#include <memory>
#include <optional>
#include <variant>

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include "auth/AccountDeletionEndpoint.h"
#include "auth/AccountDeletionCopy.h"
#include "auth/AccountStatus.h"
#include "auth/AccountStatusSnapshotStore.h"
#include "auth/AuthenticatedUser.h"
#include "auth/AuthenticationConfiguration.h"
#include "auth/AuthenticationCoordinators.h"
#include "auth/AuthenticationSessionStoragePolicy.h"
#include "auth/AuthenticationSessionStoring.h"
#include "auth/IdentityServiceClient.h"
#include "auth/SignInBrowser.h"
#include "base/AppInfo.h"
#include "base/CancelToken.h"
#include "base/Clock.h"
#include "base/SingleFlight.h"
#include "model/AppError.h"
#include "service/ServiceError.h"

namespace lumerant {

class AccountAvatarImageStore;
class LumerantServiceSession;
class Preferences;

// What the service is built from; the application's composition root passes the application's,
// tests pass their own (in-memory keyring, temporary preferences, a local identity service).
struct AuthenticationServiceEnvironment
{
    std::shared_ptr<const AuthenticationSessionStoring> sessionStore;
    Preferences &defaults;
    // Given the ID tokens the service holds; the backend requests sign with them.
    LumerantServiceSession &backendSession;
    // Emptied at every local sign-out.
    AccountAvatarImageStore &avatarStore;
    // None: the build's own status (AppInfo).
    std::optional<AuthenticationSessionStorage::CodeSignatureStatus> codeSignatureStatus{};
    AppInfo info = AppInfo::current();
    std::shared_ptr<HttpTransport> transport{};
    // Empty: LumerantServiceConfiguration::baseURL(info).
    QUrl backendBaseURL{};
    // Empty bases: those of `info`.
    IdentityServiceEndpoints identityEndpoints{};
    Clock *clock = &Clock::system();
    // None: the desktop's browsers.
    std::shared_ptr<SignInBrowser> browser{};
    // Empty bases: those of `info`.
    SignInEndpoints signInEndpoints{};
    QString configurationPath = AuthenticationConfiguration::defaultPropertyListPath;
};

// Everything the application knows about sign-in, the session and the account, and the one way
// any of it changes. Lives on the GUI thread; its asynchronous work captures the session
// generation (or its own run identifier) and drops its result when that has changed meanwhile.
// Why an Apple authorisation runs; the deletion purpose carries the session it was asked in.
struct AppleAuthorizationPurpose
{
    enum class Kind { link, accountDeletion, signIn };

    Kind kind = Kind::signIn;
    QString expectedUserID;
    QUuid sessionGeneration;

    static AppleAuthorizationPurpose signIn() { return {}; }
    static AppleAuthorizationPurpose link(QString userID) { return {Kind::link, std::move(userID), {}}; }
    static AppleAuthorizationPurpose accountDeletion(QString userID, QUuid generation)
    {
        return {Kind::accountDeletion, std::move(userID), generation};
    }
    bool isAccountDeletion() const { return kind == Kind::accountDeletion; }
    bool operator==(const AppleAuthorizationPurpose &) const = default;
};

class AuthenticationService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isReady READ isReady NOTIFY stateChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY stateChanged)
    Q_PROPERTY(bool isRestoringSession READ isRestoringSession NOTIFY stateChanged)
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY stateChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY stateChanged)
    Q_PROPERTY(QString email READ email NOTIFY stateChanged)
    Q_PROPERTY(QUrl photoURL READ photoURLForDisplay NOTIFY stateChanged)
    Q_PROPERTY(QString providerNames READ providerNames NOTIFY stateChanged)
    Q_PROPERTY(bool hasGoogleProvider READ hasGoogleProvider NOTIFY stateChanged)
    Q_PROPERTY(bool hasAppleProvider READ hasAppleProvider NOTIFY stateChanged)
    Q_PROPERTY(bool isEmployeeAccount READ isEmployeeAccount NOTIFY stateChanged)
    // null while the backend reported none.
    Q_PROPERTY(QVariant availableCreditUnits READ availableCreditUnitsValue NOTIFY stateChanged)
    Q_PROPERTY(bool quotaExempt READ quotaExempt NOTIFY stateChanged)
    Q_PROPERTY(bool purchaseEligible READ purchaseEligible NOTIFY stateChanged)
    Q_PROPERTY(bool isAccountStatusResolved READ isAccountStatusResolved NOTIFY stateChanged)
    Q_PROPERTY(bool isAccountStatusRefreshing READ isAccountStatusRefreshing NOTIFY stateChanged)
    Q_PROPERTY(bool isAccountStatusRetrying READ isAccountStatusRetrying NOTIFY stateChanged)
    Q_PROPERTY(bool accountStatusUpdateRequired READ accountStatusUpdateRequired NOTIFY stateChanged)
    Q_PROPERTY(bool isDeletingAccount READ isDeletingAccount NOTIFY stateChanged)
    // "pending", "standard", "organization" or "employee".
    Q_PROPERTY(QString accountVerificationStatus READ accountVerificationStatusName NOTIFY stateChanged)
    // null without an organisation.
    Q_PROPERTY(QVariant organizationDisplayName READ organizationDisplayNameValue NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY stateChanged)
    Q_PROPERTY(QString accountStatusErrorMessage READ accountStatusErrorMessageText NOTIFY stateChanged)
    Q_PROPERTY(QString accountDeletionErrorMessage READ accountDeletionErrorMessageText NOTIFY stateChanged)

public:
    explicit AuthenticationService(AuthenticationServiceEnvironment environment, QObject *parent = nullptr);
    ~AuthenticationService() override;
    AuthenticationService(const AuthenticationService &) = delete;
    AuthenticationService &operator=(const AuthenticationService &) = delete;

    // Loads the configuration once and installs the ID-token provider into the backend session;
    // every later call only asks for a restore. A failure shows its text and is tried again at the
    // next call.
    void configureIfNeeded();

    bool isReady() const { return m_isReady; }
    bool isWorking() const { return m_isWorking; }
    bool isRestoringSession() const { return m_isRestoringSession; }
    const std::optional<AuthenticatedUser> &user() const { return m_user; }
    bool isEmployeeAccount() const { return m_isEmployeeAccount; }
    std::optional<qint64> availableCreditUnits() const { return m_availableCreditUnits; }
    bool quotaExempt() const { return m_quotaExempt; }
    std::optional<AccountType> accountType() const { return m_accountType; }
    const std::optional<AccountOrganizationProfile> &organizationProfile() const { return m_organizationProfile; }
    const std::optional<AccountCreditPolicy> &creditPolicy() const { return m_creditPolicy; }
    bool purchaseEligible() const { return m_purchaseEligible; }
    bool isAccountStatusResolved() const { return m_isAccountStatusResolved; }
    bool isAccountStatusRefreshing() const { return m_isAccountStatusRefreshing; }
    bool isAccountStatusRetrying() const { return m_isAccountStatusRetrying; }
    const std::optional<QString> &accountStatusErrorMessage() const { return m_accountStatusErrorMessage; }
    bool accountStatusUpdateRequired() const { return m_accountStatusUpdateRequired; }
    bool isDeletingAccount() const { return m_isDeletingAccount; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // The user confirmed the sign-in error.
    void clearErrorMessage();
    const std::optional<QString> &accountDeletionErrorMessage() const { return m_accountDeletionErrorMessage; }
    // The user dismissed the deletion error.
    void clearAccountDeletionErrorMessage();

    // A user is present and an ID token is held (even an empty one).
    bool isSignedIn() const;
    // The trimmed display name, else the e-mail address as stored; the text of "account" when
    // signed out.
    QString displayName() const;
    QString email() const;
    bool hasGoogleProvider() const;
    bool hasAppleProvider() const;
    // "Google · Apple", one of them, or the text of "account".
    QString providerNames() const;
    AccountVerificationStatus accountVerificationStatus() const;
    // The organisation's name in the interface language, without falling back to another.
    std::optional<QString> organizationDisplayName() const;

    const std::optional<AuthenticationConfiguration> &configuration() const { return m_configuration; }
    AuthenticationSessionStoragePolicy sessionStoragePolicy() const { return m_sessionStoragePolicy; }
    const AuthenticationRefreshCoordinator &refreshCoordinator() const { return m_refreshCoordinator; }

    // --- Session lifecycle ---

    // Starts restoring the saved session when nothing stands against it: configured, signed out,
    // no flow or restore running, kept across launches, not suppressed, and not tried before in
    // this process unless `forceRetry` (a restore that failed for a passing reason counts as not
    // tried, so the next activation tries again).
    void restorePersistedSessionIfNeeded(bool forceRetry);
    // Saves the refresh session when it is to be kept; a failure is logged and, when asked, shown.
    void persistCurrentSession(bool showFailure);
    // The keep-signed-in switch, after it stored its value.
    void setSessionPersistenceEnabled(bool enabled);
    void cancelSignIn();
    // Suppresses the restore and deletes the saved session (once more at once when that fails).
    void suppressAndDeletePersistedSession(bool showFailure);
    // Forgets the signed-in user, tokens and account status in memory; the saved session and the
    // cached statuses stay.
    void clearLocalSession();
    // A new session generation: every piece of session work in flight is cut off.
    void invalidateSessionWork();
    // A running restore gives way to an interactive sign-in.
    void cancelSessionRestoreForInteractiveSignIn();
    // The sign-out: ends a flow, deletes the saved session (telling the user when that fails) and
    // clears the local session.
    void signOut();

    // --- ID tokens ---

    // The ID token for one backend request (installed as the backend session's provider): the
    // held one while it has more than 300 s left, else one shared refresh. A session the identity
    // service ends signs out locally and fails with signInRequired.
    QCoro::Task<Result<std::optional<QString>, AppError>> validIDToken(bool forceRefresh, std::optional<QString> replacingToken);
    // The held ID token, or a new one from the single refresh in flight.
    QCoro::Task<Result<std::optional<QString>, AuthenticationFailure>> refreshIDToken(bool force);
    // The account sheet's refresh: a forced refresh, then the account status; failures are shown.
    QCoro::Task<> refreshToken();

    // --- Interactive flows ---

    // Makes a new flow current (every earlier one becomes stale) and returns its identifier.
    QUuid beginAuthorizationFlow();
    void finishAuthorizationFlow(const QUuid &flowID);

    // What a provider's sign-in hands to the exchange.
    struct ProviderSignIn
    {
        QString providerID;
        QString providerIDToken;
        std::optional<QString> providerAccessToken;
        std::optional<QString> rawNonce;
        std::optional<QString> preferredEmail;
        std::optional<QString> preferredDisplayName;
        std::optional<QUrl> preferredPhotoURL;
        QUuid expectedGeneration;
        QUuid expectedFlowID;
        std::optional<QString> requiredLinkUserID;
    };
    // Trades a provider's token for a session of the identity service and applies it with the
    // merged profile and the account status. Succeeds without a change when the flow or session
    // went stale meanwhile; every failure leaves the previous session as it was.
    QCoro::Task<Result<void, AuthenticationFailure>> exchangeWithFirebase(ProviderSignIn signIn);

    // --- Browser sign-in ---

    static constexpr auto googleRedirectTimeout = std::chrono::minutes(10);
    static constexpr auto appleAuthorizationTimeout = std::chrono::seconds(180);

    // Opens Google's sign-in (or, with a user id, the link to that signed-in user) in the default
    // browser; problems become errorMessage.
    void startGoogleAuthorization(std::optional<QString> requiredLinkUserID = std::nullopt);
    void linkWithGoogle();
    void startAppleAuthorization(AppleAuthorizationPurpose purpose);
    void linkWithApple();
    // Takes an Apple callback or the redirect of the pending Google flow; false for anything else
    // (the next URL handler may want it).
    bool handleOpenURL(const QUrl &url);

    QCoro::Task<Result<GoogleTokenResponse, AuthenticationFailure>> exchangeGoogleCode(QString code, QString verifier,
                                                                                       QString redirectURI,
                                                                                       AuthenticationConfiguration configuration);
    QCoro::Task<Result<GoogleUserInfoResponse, AuthenticationFailure>> fetchGoogleProfile(QString accessToken);

    // --- Account deletion ---

    // Deletes the signed-in account after the user confirmed; an Apple-linked account first signs
    // in with Apple again. Outcomes show in isDeletingAccount and accountDeletionErrorMessage.
    QCoro::Task<> deleteAccount();

    // --- Account status ---

    static constexpr qint64 maximumAccountStatusBytes = 256'000;

    // Publishes a snapshot that is valid now; does nothing otherwise.
    void applyCachedAccountStatus(const CachedAccountStatusSnapshot &snapshot);
    // Fetches GET v1/account (one request per session and user; callers join it) and applies an
    // answer that is consistent. True when an answer was applied.
    QCoro::Task<bool> refreshAccountStatus(std::optional<QUuid> retryID = std::nullopt);
    // The account sheet's retry button: restarts the retry schedule from its first delay.
    QCoro::Task<> retryAccountStatusSync();
    // The text for a failure of the account-status fetch.
    QString accountStatusFailureMessage(const ServiceError &error) const;
    QString accountStatusFailureMessage(const AuthenticationFailure &failure) const;
    // The user's texts, in the language the service's preferences choose.
    AppLanguage textLanguage() const;
    QString text(const char *key) const;

    // The organisation of staff accounts, applied with staff claims.
    static AccountOrganizationProfile staffOrganizationProfile();

Q_SIGNALS:
    // Any published property changed.
    void stateChanged();

private:
    // Tests set the session state directly to check what is derived from it.
    friend class AuthenticationServiceTestAccess;

    // A piece of background work: its identity and how to stop it.
    struct RunningTask
    {
        QUuid id;
        CancelToken cancel;
    };
    struct AccountRefreshLease
    {
        QUuid requestID;
        QUuid sessionGeneration;
        QString userID;
        bool operator==(const AccountRefreshLease &) const = default;
    };
    using AccountStatusFailure = std::variant<ServiceError, AuthenticationFailure>;
    using AccountFetchResult = Result<AccountProfileResponse, AccountStatusFailure>;
    struct RefreshOutcome
    {
        AuthenticationRefreshCoordinator::Lease lease;
        Result<FirebaseRefreshResponse, AuthenticationFailure> result;
    };
    struct ReconciliationRequest
    {
        QString expectedUserID;
        QString signingInProviderID;
        AuthenticationProviderProfile responseProfile;
        QList<AuthenticationProviderProfile> responseProviderProfiles;
        std::optional<AuthenticationProviderProfile> preferredProfile;
        bool persistProfile = false;
        std::optional<QString> profileDisplayName;
        std::optional<QUrl> profilePhotoURL;
        AuthenticationConfiguration configuration;
    };

    struct PendingGoogleAuthorization
    {
        QString state;
        QString verifier;
        QString redirectURI;
        std::optional<QString> requiredLinkUserID;
    };
    struct PendingAppleAuthorization
    {
        QString state;
        QString nonce;
        AppleAuthorizationPurpose purpose;
    };

    void abandonWaitingGoogleFlow();
    void scheduleAuthorizationTimeout(QUuid flowID, Clock::Duration limit);
    QCoro::Task<> runAuthorizationTimeout(QUuid flowID, Clock::Duration limit, CancelToken cancel);
    QCoro::Task<> redeemGoogleRedirect(QUrl url, PendingGoogleAuthorization pending, AuthenticationConfiguration configuration,
                                       QUuid flowID, QUuid generation);
    void finishAppleWebAuthentication(const QUrl &callbackURL);
    QCoro::Task<> handOverAppleAuthorization(PendingAppleAuthorization pending, QUuid flowID, QUuid generation,
                                             QString identityToken, QString authorizationCode,
                                             std::optional<QString> displayName);
    void setAppleAuthorizationError(const AuthenticationFailure &failure, const AppleAuthorizationPurpose &purpose);
    void endAppleAuthorization(const QUuid &flowID);
    QCoro::Task<> performAccountDeletion(std::optional<AppleDeletionAuthorization> appleAuthorization,
                                         AuthenticationSessionBinding binding);
    void setDeletionError(AccountDeletionCopyKey key, const AuthenticationSessionBinding &binding);
    void completeAccountDeletion(const AuthenticationSessionBinding &binding);

    static bool shouldDiscardPersistedSession(const AuthenticationFailure &failure);
    QCoro::Task<> restorePersistedSession(QUuid expectedGeneration, CancelToken cancel);
    QCoro::Task<> runRestore(QUuid restoreID, QUuid expectedGeneration, CancelToken cancel);
    void handleRestoreFailure(const AuthenticationFailure &failure, const QUuid &expectedGeneration, const CancelToken &cancel);
    void applyRestoredOrSignedInStatus(const QString &idToken, bool keepPrior);
    void setTokens(const QString &idToken, const QString &refreshToken, const QString &expiresIn);
    void clearAccountFields();
    // No account status and no synchronisation under way.
    void resetAccountStatus();
    void setSuppressRestore(bool suppress);
    bool keepsSignedIn() const;

    QCoro::Task<RefreshOutcome> secureTokenRefresh(AuthenticationRefreshCoordinator::Lease lease, QString refreshToken,
                                                   QString apiKey, CancelToken cancel);

    QCoro::Task<AccountFetchResult> fetchAccountProfile(CancelToken cancel);
    bool sessionMatches(const AuthenticationSessionBinding &binding) const;
    AuthenticationSessionBinding currentBinding() const;
    void scheduleAccountStatusRetry(AuthenticationSessionBinding binding);
    QCoro::Task<> runAccountStatusRetry(QUuid retryID, quint64 startRevision, AuthenticationSessionBinding binding,
                                        CancelToken cancel);
    void endAccountStatusRetry(const QUuid &retryID);

    void scheduleAccountReconciliation(ReconciliationRequest request);
    QCoro::Task<> runAccountReconciliation(QUuid reconciliationID, QUuid generation, ReconciliationRequest request,
                                           CancelToken cancel);
    bool reconciliationIsCurrent(const QUuid &reconciliationID, const QUuid &generation, const QString &expectedUserID) const;

    // Looks the account up, once more after `retryDelay` when the failure may pass.
    QCoro::Task<Result<FirebaseAccountLookupResponse, AuthenticationFailure>> lookupWithRetry(
        QString idToken, QString apiKey, Clock::Duration retryDelay, CancelToken cancel);
    QCoro::Task<Result<std::optional<FirebaseAccountUpdateResponse>, AuthenticationFailure>> updateWithRetry(
        QString idToken, std::optional<QString> displayName, std::optional<QUrl> photoURL, bool returnSecureToken,
        QString apiKey, Clock::Duration retryDelay, CancelToken cancel);

    QString accountVerificationStatusName() const;
    QVariant availableCreditUnitsValue() const;
    QVariant organizationDisplayNameValue() const;
    QUrl photoURLForDisplay() const;
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    QString accountStatusErrorMessageText() const { return m_accountStatusErrorMessage.value_or(QString()); }
    QString accountDeletionErrorMessageText() const { return m_accountDeletionErrorMessage.value_or(QString()); }

    AuthenticationServiceEnvironment m_environment;
    IdentityServiceClient m_identity;

    bool m_isReady = false;
    bool m_isWorking = false;
    bool m_isRestoringSession = false;
    std::optional<AuthenticatedUser> m_user;
    bool m_isEmployeeAccount = false;
    std::optional<qint64> m_availableCreditUnits;
    bool m_quotaExempt = false;
    std::optional<AccountType> m_accountType;
    std::optional<AccountOrganizationProfile> m_organizationProfile;
    std::optional<AccountCreditPolicy> m_creditPolicy;
    bool m_purchaseEligible = false;
    bool m_isAccountStatusResolved = false;
    bool m_isAccountStatusRefreshing = false;
    bool m_isAccountStatusRetrying = false;
    std::optional<QString> m_accountStatusErrorMessage;
    bool m_accountStatusUpdateRequired = false;
    bool m_isDeletingAccount = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_accountDeletionErrorMessage;

    std::optional<AuthenticationConfiguration> m_configuration;
    AuthenticationFlowCoordinator m_authorizationFlowCoordinator;
    std::optional<PendingGoogleAuthorization> m_pendingGoogleAuthorization;
    std::optional<PendingAppleAuthorization> m_pendingAppleAuthorization;
    std::optional<RunningTask> m_authorizationTimeoutTask;
    std::optional<QString> m_idToken;
    std::optional<QString> m_refreshTokenValue;
    std::optional<Clock::TimePoint> m_tokenExpiration;
    std::optional<QString> m_profileProviderID;
    AuthenticationRefreshCoordinator m_refreshCoordinator;
    SingleFlight<RefreshOutcome> m_refreshRequest;
    std::optional<AccountRefreshLease> m_accountRefreshLease;
    SingleFlight<AccountFetchResult> m_accountRefreshRequest;
    std::optional<RunningTask> m_accountStatusRetryTask;
    quint64 m_accountStatusRefreshRevision = 0;
    std::optional<RunningTask> m_accountReconciliationTask;
    AccountStatusSnapshotStore m_accountStatusSnapshotStore;
    AuthenticationSessionStoragePolicy m_sessionStoragePolicy;
    std::optional<RunningTask> m_sessionRestoreTask;
    bool m_sessionRestoreAttempted = false;
    // Cancelled when the service goes, so that none of its work outlives it.
    CancelToken m_lifetime = CancelToken::create();
};

} // namespace lumerant
