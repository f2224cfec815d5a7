/*
 * Holds the sign-in state the interface shows and turns it into published properties, emitting
 * stateChanged whenever any of them changes. The constructor first fills every part of the
 * environment left empty from the application's info, then builds the identity client and the
 * snapshot store from that completed environment. configureIfNeeded loads the configuration,
 * installs the ID-token provider into the backend session and asks for a session restore. An
 * interactive flow runs between beginAuthorizationFlow and finishAuthorizationFlow, and only the
 * latest flow identifier can finish it.
 */
#include "auth/AuthenticationService.h"

#include "base/Preferences.h"
#include "auth/SignInMessages.h"
#include "localisation/Localizer.h"
#include "service/LumerantServiceConfiguration.h"
#include "service/LumerantServiceSession.h"

namespace lumerant {

namespace {

// Values that are passed in are kept. Only empty or missing pieces are taken from the
// application's info, so tests can replace any one of them alone.
AuthenticationServiceEnvironment completed(AuthenticationServiceEnvironment environment)
{
    if (environment.backendBaseURL.isEmpty())
        environment.backendBaseURL = LumerantServiceConfiguration::baseURL(environment.info);
    const IdentityServiceEndpoints fromInfo = IdentityServiceEndpoints::fromAppInfo(environment.info);
    if (environment.identityEndpoints.identityToolkitBase.isEmpty())
        environment.identityEndpoints.identityToolkitBase = fromInfo.identityToolkitBase;
    if (environment.identityEndpoints.secureTokenBase.isEmpty())
        environment.identityEndpoints.secureTokenBase = fromInfo.secureTokenBase;
    if (!environment.browser)
        environment.browser = std::make_shared<DesktopSignInBrowser>();
    const SignInEndpoints signInFromInfo = SignInEndpoints::fromAppInfo(environment.info);
    SignInEndpoints &signIn = environment.signInEndpoints;
    // Member pointers let each of the four sign-in bases fall back individually, so setting one
    // leaves the other three to the info.
    for (auto member : {&SignInEndpoints::googleAccountsBase, &SignInEndpoints::googleTokenBase,
                        &SignInEndpoints::googleUserInfoBase, &SignInEndpoints::appleAuthorizationBase})
        if ((signIn.*member).isEmpty())
            signIn.*member = signInFromInfo.*member;
    return environment;
}

// The backend session asks from any coroutine; the service may be gone by then.
QCoro::Task<Result<std::optional<QString>, AppError>> provideIDToken(QPointer<AuthenticationService> service, bool forceRefresh,
                                                                     std::optional<QString> replacingToken)
{
    // A service that is gone yields success without a token rather than an error, and the backend
    // request then goes without one.
    if (!service)
        co_return std::optional<QString>();
    auto token = co_await service->validIDToken(forceRefresh, std::move(replacingToken));
    co_return token;
}

} // namespace

// m_environment is declared first, so the identity client and the snapshot store are built from
// the completed environment. The store's clock lambda captures the clock pointer, not the service.
AuthenticationService::AuthenticationService(AuthenticationServiceEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_environment(completed(std::move(environment)))
    , m_identity(m_environment.transport, m_environment.identityEndpoints)
    , m_accountStatusSnapshotStore(m_environment.defaults, [clock = m_environment.clock] { return clock->wallNow(); })
{
    const AppInfo &info = m_environment.info;
    // An explicit status from the environment overrides the one read from the running build.
    const auto status = m_environment.codeSignatureStatus.value_or(AuthenticationSessionStorage::currentCodeSignatureStatus(info));
    m_sessionStoragePolicy = AuthenticationSessionStorage::from(info.string(AppInfo::signingModeKey), info.distributionChannel(), status);
}

AuthenticationService::~AuthenticationService()
{
    // Cancels all work tied to the service's lifetime, then the pending authorisation timeout.
    m_lifetime.cancel();
    if (m_authorizationTimeoutTask)
        m_authorizationTimeoutTask->cancel.cancel();
}

QUuid AuthenticationService::beginAuthorizationFlow()
{
    // Replacing the current ID makes any earlier flow's later finish call do nothing.
    const QUuid flowID = QUuid::createUuid();
    m_authorizationFlowCoordinator.currentID = flowID;
    m_isWorking = true;
    Q_EMIT stateChanged();
    return flowID;
}

void AuthenticationService::finishAuthorizationFlow(const QUuid &flowID)
{
    // A stale or unknown flow changes nothing and emits nothing.
    if (!m_authorizationFlowCoordinator.finish(flowID))
        return;
    if (m_authorizationTimeoutTask)
        std::exchange(m_authorizationTimeoutTask, std::nullopt)->cancel.cancel();
    m_isWorking = false;
    Q_EMIT stateChanged();
}

void AuthenticationService::clearErrorMessage()
{
    // Emits only when there was a message to clear; the same holds in
    // clearAccountDeletionErrorMessage.
    if (!m_errorMessage)
        return;
    m_errorMessage.reset();
    Q_EMIT stateChanged();
}

void AuthenticationService::clearAccountDeletionErrorMessage()
{
    if (!m_accountDeletionErrorMessage)
        return;
    m_accountDeletionErrorMessage.reset();
    Q_EMIT stateChanged();
}

void AuthenticationService::configureIfNeeded()
{
    // Once configured, the configuration is not loaded again; the call only asks for a restore.
    if (m_isReady) {
        restorePersistedSessionIfNeeded(false);
        return;
    }
    auto loaded = AuthenticationConfiguration::loadConfiguration(m_environment.info, m_environment.backendBaseURL, m_environment.configurationPath);
    // m_isReady stays false, so the next call loads the configuration again.
    if (!loaded) {
        m_isReady = false;
        m_errorMessage = SignInMessages::signInMessage(loaded.error(), textLanguage());
        Q_EMIT stateChanged();
        return;
    }
    m_configuration = std::move(loaded).value();
    // The provider holds only a guarded pointer, so a request after the service is destroyed does
    // not reach a dead object.
    const QPointer<AuthenticationService> self(this);
    m_environment.backendSession.setIdTokenProvider([self](bool forceRefresh, std::optional<QString> replacingToken) {
        return provideIDToken(self, forceRefresh, std::move(replacingToken));
    });
    // Set before the restore request, because a restore only starts once the service is
    // configured.
    m_isReady = true;
    Q_EMIT stateChanged();
    restorePersistedSessionIfNeeded(false);
}

AppLanguage AuthenticationService::textLanguage() const
{
    return Localizer::languageFor(m_environment.defaults);
}

QString AuthenticationService::text(const char *key) const
{
    return Localizer::textFor(m_environment.defaults, QString::fromLatin1(key));
}

bool AuthenticationService::isSignedIn() const
{
    // An empty token still counts as signed in; only its absence does not.
    return m_user.has_value() && m_idToken.has_value();
}

QString AuthenticationService::displayName() const
{
    if (!m_user)
        return text("account");
    const QString trimmed = m_user->displayName.trimmed();
    // A blank display name falls back to the e-mail address exactly as stored, untrimmed.
    return trimmed.isEmpty() ? m_user->email : trimmed;
}

QString AuthenticationService::email() const
{
    return m_user ? m_user->email : QString();
}

QUrl AuthenticationService::photoURLForDisplay() const
{
    return m_user && m_user->photoURL ? *m_user->photoURL : QUrl();
}

bool AuthenticationService::hasGoogleProvider() const
{
    return m_user && m_user->providerIDs.contains(googleProviderID);
}

bool AuthenticationService::hasAppleProvider() const
{
    return m_user && m_user->providerIDs.contains(appleProviderID);
}

QString AuthenticationService::providerNames() const
{
    QStringList names;
    if (hasGoogleProvider())
        names.append(QStringLiteral("Google"));
    if (hasAppleProvider())
        names.append(QStringLiteral("Apple"));
    // For example, both providers give "Google · Apple", and neither gives the localised "account"
    // text.
    return names.isEmpty() ? text("account") : names.join(QStringLiteral(" \u00B7 "));
}

AccountVerificationStatus AuthenticationService::accountVerificationStatus() const
{
    // Until the status is resolved it is pending, whatever type is held. A missing type counts as
    // standard.
    if (!m_isAccountStatusResolved)
        return AccountVerificationStatus::pending;
    switch (m_accountType.value_or(AccountType::standard)) {
    case AccountType::organization:
        return AccountVerificationStatus::organization;
    case AccountType::employee:
        return AccountVerificationStatus::employee;
    case AccountType::standard:
        break;
    }
    return AccountVerificationStatus::standard;
}

QString AuthenticationService::accountVerificationStatusName() const
{
    switch (accountVerificationStatus()) {
    case AccountVerificationStatus::pending:
        return QStringLiteral("pending");
    case AccountVerificationStatus::standard:
        return QStringLiteral("standard");
    case AccountVerificationStatus::organization:
        return QStringLiteral("organization");
    case AccountVerificationStatus::employee:
        return QStringLiteral("employee");
    }
    // Reached only with a value outside the enumeration; it yields empty text.
    return {};
}

std::optional<QString> AuthenticationService::organizationDisplayName() const
{
    if (!m_organizationProfile)
        return std::nullopt;
    const LocalizedCompanyNames &names = m_organizationProfile->names;
    // The English name serves both English and the system setting.
    switch (textLanguage()) {
    case AppLanguage::zhHans:
        return names.zhHans;
    case AppLanguage::ko:
        return names.ko;
    case AppLanguage::ja:
        return names.ja;
    case AppLanguage::en:
    case AppLanguage::system:
        break;
    }
    return names.en;
}

QVariant AuthenticationService::availableCreditUnitsValue() const
{
    // An empty QVariant reaches QML as null while the backend has reported no credit units; the
    // organisation name below does the same.
    return m_availableCreditUnits ? QVariant(*m_availableCreditUnits) : QVariant();
}

QVariant AuthenticationService::organizationDisplayNameValue() const
{
    const auto name = organizationDisplayName();
    return name ? QVariant(*name) : QVariant();
}

AccountOrganizationProfile AuthenticationService::staffOrganizationProfile()
{
    // Built from constant texts on each call, so it holds the same values with or without an
    // account status.
    return {QStringLiteral("talverin"),
            {QStringLiteral("塔维林"), QStringLiteral("탈베린"), QStringLiteral("TALVERIN"), QStringLiteral("塔维林")},
            QStringLiteral("employee")};
}

} // namespace lumerant
