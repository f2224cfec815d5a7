/*
 * Backs the QML account sheet. Each property is computed on read from AuthenticationAccess and
 * Localizer. A few sheet-local flags hold which consent dialog is open, whether the sheet is
 * presented, and whether a sign-out left the saved session in place. Changes of the account state,
 * the language, the presentation and those flags end in m_notifier.notify(). While the sheet is
 * presented, it starts one account-status refresh per signed-in identity; m_refreshedIdentity
 * remembers which one, and it is forgotten on every presentation change.
 */
#include "views/account/AccountSheetModel.h"

#include <QCoroTask>

#include "localisation/Localizer.h"
#include "views/account/AccountAvatarModel.h"
#include "views/account/AccountDisplayText.h"
#include "views/account/AuthenticationAccess.h"
#include "views/account/GoogleLogo.h"

namespace lumerant {

namespace {

// Maps the verification status to the string QML compares against. The pending case, and any value
// outside the switch, falls through to "pending".
QString statusName(AccountVerificationStatus status)
{
    switch (status) {
    case AccountVerificationStatus::standard:
        return QStringLiteral("standard");
    case AccountVerificationStatus::organization:
        return QStringLiteral("organization");
    case AccountVerificationStatus::employee:
        return QStringLiteral("employee");
    case AccountVerificationStatus::pending:
        break;
    }
    return QStringLiteral("pending");
}

} // namespace

AccountSheetModel::AccountSheetModel(Localizer &localizer, AuthenticationAccess &account,
                                     AccountAvatarImages &avatarImages, QObject *parent)
    : QObject(parent)
    , m_localizer(localizer)
    , m_account(account)
    , m_avatar(new AccountAvatarModel(avatarImages, [] { return GoogleLogo::image(); }, this))
{
    m_avatar->setSize(56);
    // This first avatar update runs before any stateChanged arrives, with m_presented still false.
    updateAvatar();
    connect(&account, &AuthenticationAccess::stateChanged, this, &AccountSheetModel::accountChanged);
    // A language switch only changes translated texts, so it notifies without re-reading the
    // account or refreshing the status.
    connect(&localizer, &Localizer::languageChanged, this, [this] { m_notifier.notify(); });
    m_notifier.remember();
}

bool AccountSheetModel::isSignedIn() const
{
    return m_account.isSignedIn();
}

QString AccountSheetModel::title() const
{
    return m_localizer.t(isSignedIn() ? QStringLiteral("account") : QStringLiteral("signInTitle"));
}

bool AccountSheetModel::isWorking() const
{
    return m_account.isWorking();
}

bool AccountSheetModel::contentEnabled() const
{
    return !m_account.isDeletingAccount();
}

QString AccountSheetModel::displayName() const
{
    return oneLine(m_account.displayName());
}

QString AccountSheetModel::email() const
{
    const auto user = m_account.user();
    // When signed out, user() is empty and the address is blank.
    return user ? oneLine(user->email) : QString();
}

QString AccountSheetModel::organizationName() const
{
    // An organisation name that is absent or only white space becomes an empty string, which also
    // makes showsOrganization false.
    return oneLine(presentName(m_account.organizationDisplayName()).value_or(QString()));
}

QString AccountSheetModel::verificationStatus() const
{
    return statusName(m_account.accountVerificationStatus());
}

bool AccountSheetModel::showsProviderCapsule() const
{
    // Without either provider the names fall back to the text of "account", which would read
    // "Linked Account Details".
    return m_account.hasGoogleProvider() || m_account.hasAppleProvider();
}

QString AccountSheetModel::providerCapsuleText() const
{
    // Every "%1" in the translated template is replaced by the service's provider names.
    return m_localizer.t(QStringLiteral("linkedProviders")).replace(QStringLiteral("%1"), m_account.providerNames());
}

bool AccountSheetModel::showsStatusRow() const
{
    // The two status rows exclude each other. While the status is unresolved, exactly one of them
    // shows, chosen by accountStatusUpdateRequired.
    return !m_account.isAccountStatusResolved() && !m_account.accountStatusUpdateRequired();
}

bool AccountSheetModel::showsUpdateRequiredRow() const
{
    // A refused client version gets no retry; the row says what would help instead of vanishing.
    return !m_account.isAccountStatusResolved() && m_account.accountStatusUpdateRequired();
}

QString AccountSheetModel::statusRowSymbol() const
{
    // Update-required is checked first, matching showsUpdateRequiredRow; otherwise retrying picks
    // between the two remaining symbols.
    if (m_account.accountStatusUpdateRequired())
        return QStringLiteral("exclamationmark.triangle.fill");
    return m_account.isAccountStatusRetrying() ? QStringLiteral("arrow.triangle.2.circlepath")
                                               : QStringLiteral("exclamationmark.circle");
}

QString AccountSheetModel::statusRowTitle() const
{
    if (m_account.accountStatusUpdateRequired())
        return m_localizer.t(QStringLiteral("accountStatusUpdateRequired"));
    return m_localizer.t(m_account.isAccountStatusRetrying() ? QStringLiteral("accountStatusRetrying")
                                                             : QStringLiteral("accountStatusPending"));
}

QString AccountSheetModel::statusRowDetail() const
{
    if (m_account.accountStatusUpdateRequired())
        return {};
    // The service's status error is shown as it is when present; without one, the generic pending
    // help text is shown.
    return m_account.accountStatusErrorMessage().value_or(m_localizer.t(QStringLiteral("accountStatusPendingHelp")));
}

bool AccountSheetModel::statusRowOffersRetry() const
{
    return !m_account.accountStatusUpdateRequired();
}

bool AccountSheetModel::retryEnabled() const
{
    return !m_account.isAccountStatusRefreshing();
}

bool AccountSheetModel::showsLinkSection() const
{
    // The section hides only once both providers are linked; showsLinkGoogle and showsLinkApple
    // then pick which buttons are missing.
    return !(m_account.hasGoogleProvider() && m_account.hasAppleProvider());
}

bool AccountSheetModel::showsLinkCancel() const
{
    return m_account.isWorking();
}

bool AccountSheetModel::showsLinkGoogle() const
{
    return !m_account.isWorking() && !m_account.hasGoogleProvider();
}

bool AccountSheetModel::showsLinkApple() const
{
    return !m_account.isWorking() && !m_account.hasAppleProvider();
}

bool AccountSheetModel::refreshEnabled() const
{
    return !m_account.isWorking();
}

bool AccountSheetModel::showingErrorDialog() const
{
    return m_account.errorMessage().has_value();
}

QString AccountSheetModel::errorDialogMessage() const
{
    // The kept-session text replaces the service's message only while some message exists. Without
    // one, the result is the empty string.
    if (m_signOutKeptSession && showingErrorDialog())
        return m_localizer.t(QStringLiteral("signOutSessionKept"));
    return m_account.errorMessage().value_or(QString());
}

void AccountSheetModel::setPresented(bool presented)
{
    if (m_presented == presented)
        return;
    m_presented = presented;
    // Presenting or dismissing always closes both consent dialogs and forgets the last refreshed
    // identity. As a result, the next presentation refreshes the status again, even for the same
    // user.
    m_showingGoogleLinkConsent = false;
    m_showingAppleLinkConsent = false;
    m_refreshedIdentity.reset();
    if (presented)
        refreshStatusForCurrentIdentity();
    updateAvatar();
    m_notifier.notify();
}

void AccountSheetModel::signInWithGoogle()
{
    // The call is ignored while another flow runs; passing nullopt asks for a plain sign-in rather
    // than a link.
    if (!isWorking())
        m_account.startGoogleAuthorization(std::nullopt);
}

void AccountSheetModel::signInWithApple()
{
    if (!isWorking())
        m_account.startAppleSignIn();
}

void AccountSheetModel::cancelSignIn()
{
    m_account.cancelSignIn();
}

void AccountSheetModel::requestGoogleLink()
{
    setFlag(m_showingGoogleLinkConsent, true);
}

void AccountSheetModel::requestAppleLink()
{
    setFlag(m_showingAppleLinkConsent, true);
}

void AccountSheetModel::confirmGoogleLink()
{
    setFlag(m_showingGoogleLinkConsent, false);
    // The consent dialog closes before linking starts; any failure comes back later as
    // errorMessage.
    m_account.linkWithGoogle();
}

void AccountSheetModel::confirmAppleLink()
{
    setFlag(m_showingAppleLinkConsent, false);
    m_account.linkWithApple();
}

void AccountSheetModel::cancelGoogleLink()
{
    setFlag(m_showingGoogleLinkConsent, false);
}

void AccountSheetModel::cancelAppleLink()
{
    setFlag(m_showingAppleLinkConsent, false);
}

void AccountSheetModel::confirmError()
{
    m_signOutKeptSession = false;
    m_account.clearErrorMessage();
}

void AccountSheetModel::retryAccountStatus()
{
    if (!retryEnabled())
        return;
    // The empty continuation is bound to m_account; the outcome shows only through the published
    // state. retryEnabled keeps a second sync from starting while one is refreshing.
    QCoro::connect(m_account.retryAccountStatusSync(), &m_account, [] {});
}

void AccountSheetModel::refreshSession()
{
    if (!refreshEnabled())
        return;
    // The same pattern as the retry: the call is ignored while working, and its result is read
    // from the state.
    QCoro::connect(m_account.refreshToken(), &m_account, [] {});
}

void AccountSheetModel::signOut()
{
    const auto before = m_account.errorMessage();
    m_account.signOut();
    // The sign-out clears any earlier message; one that appears now says that the saved session,
    // and with it the refresh secret, is still in the keyring.
    const auto after = m_account.errorMessage();
    // Example: before is "X", and the sign-out clears it and sets "Y"; since after differs, the
    // flag is set. If no message appears, or "X" stays, the flag is false.
    m_signOutKeptSession = after.has_value() && after != before;
    // This notification is explicit because the flag is local and errorDialogMessage depends on
    // it.
    m_notifier.notify();
}

void AccountSheetModel::escape()
{
    if (showingErrorDialog())
        return;
    // If both consent flags are set, Apple's is cancelled first, and a second escape cancels
    // Google's.
    if (m_showingAppleLinkConsent)
        cancelAppleLink();
    else if (m_showingGoogleLinkConsent)
        cancelGoogleLink();
    else
        close();
}

void AccountSheetModel::close()
{
    Q_EMIT dismissRequested();
}

void AccountSheetModel::accountChanged()
{
    // The kept-session flag only lasts as long as some error message exists.
    if (!m_account.errorMessage())
        m_signOutKeptSession = false;
    // An identity change while presented triggers its status refresh; while dismissed, nothing is
    // fetched.
    if (m_presented)
        refreshStatusForCurrentIdentity();
    updateAvatar();
    m_notifier.notify();
}

void AccountSheetModel::refreshStatusForCurrentIdentity()
{
    const auto user = m_account.user();
    // The outer optional being empty means "never refreshed", while an empty inner value means
    // "refreshed while signed out". Example: presenting while signed out stores an empty inner
    // value. Signing in as "u1" differs, so the status is refreshed once, and later changes for
    // "u1" return early.
    const std::optional<QString> identity = user ? std::optional(user->id) : std::nullopt;
    if (m_refreshedIdentity && *m_refreshedIdentity == identity)
        return;
    // The identity is recorded even when signed out, so only a change of identity triggers the
    // next refresh.
    m_refreshedIdentity = identity;
    if (m_account.isSignedIn())
        QCoro::connect(m_account.refreshAccountStatus(), this, [] {});
}

void AccountSheetModel::setFlag(bool &flag, bool value)
{
    // Setting a flag to its current value sends no notification.
    if (flag == value)
        return;
    flag = value;
    m_notifier.notify();
}

void AccountSheetModel::updateAvatar()
{
    // Passes the possibly empty user and the presentation state.
    m_avatar->showUser(m_account.user(), m_presented);
}

bool rootShowsSignInError(bool hasErrorMessage, bool accountSheetPresented)
{
    // Example: with a message and the sheet shown, this gives false, and the sheet's own dialog
    // shows the message.
    return hasErrorMessage && !accountSheetPresented;
}

} // namespace lumerant
