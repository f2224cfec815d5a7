#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include "auth/AccountStatus.h"
#include "auth/AccountStatusSnapshotStore.h"
#include "auth/AuthenticatedUser.h"
#include "auth/AuthenticationConfiguration.h"
#include "auth/AuthenticationCoordinators.h"
#include "auth/AuthenticationSessionStoragePolicy.h"
#include "auth/AuthenticationSessionStoring.h"
#include "auth/IdentityServiceClient.h"
#include "base/AppInfo.h"
#include "base/Clock.h"
#include "model/AppError.h"

namespace lumerant {

class LumerantServiceSession;
class Preferences;

// What the service is built from; the application's come from AuthenticationService::shared(),
// tests pass their own (in-memory keyring, temporary preferences, a local identity service).
struct AuthenticationServiceEnvironment
{
    std::shared_ptr<const AuthenticationSessionStoring> sessionStore;
    Preferences *defaults = nullptr;
    // None: the build's own status (AppInfo).
    std::optional<AuthenticationSessionStorage::CodeSignatureStatus> codeSignatureStatus;
    AppInfo info = AppInfo::current();
    LumerantServiceSession *backendSession = nullptr;
    std::shared_ptr<HttpTransport> transport;
    // Empty: LumerantServiceConfiguration::baseURL(info).
    QUrl backendBaseURL;
    // Empty bases: those of `info`.
    IdentityServiceEndpoints identityEndpoints;
    Clock *clock = &Clock::system();
    QString configurationPath = AuthenticationConfiguration::defaultPropertyListPath;
};

// Everything the application knows about sign-in, the session and the account, and the one way
// any of it changes. Lives on the GUI thread; its asynchronous work captures the session
// generation (or its own run identifier) and drops its result when that has changed meanwhile.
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

    // The application's one instance, over the desktop keyring, the standard preferences and the
    // backend's shared session; made on first use, never replaced.
    static AuthenticationService &shared();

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
    const std::optional<QString> &accountDeletionErrorMessage() const { return m_accountDeletionErrorMessage; }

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

    // The ID token for one backend request (installed as the backend session's provider).
    QCoro::Task<Result<std::optional<QString>, AppError>> validIDToken(bool forceRefresh, std::optional<QString> replacingToken);

    // Starts restoring the saved session when nothing stands against it.
    void restorePersistedSessionIfNeeded(bool forceRetry);

    // The organisation of staff accounts, applied with staff claims.
    static AccountOrganizationProfile staffOrganizationProfile();

Q_SIGNALS:
    // Any published property changed.
    void stateChanged();

private:
    // Tests set the session state directly to check what is derived from it.
    friend class AuthenticationServiceTestAccess;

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
    std::optional<QString> m_idToken;
    std::optional<QString> m_refreshTokenValue;
    std::optional<Clock::TimePoint> m_tokenExpiration;
    std::optional<QString> m_profileProviderID;
    AuthenticationRefreshCoordinator m_refreshCoordinator;
    AccountStatusSnapshotStore m_accountStatusSnapshotStore;
    AuthenticationSessionStoragePolicy m_sessionStoragePolicy;
};

} // namespace lumerant
