// The session's life: restore at start, save whenever it changes, delete and clear at sign-out,
// and the session generation that cuts off every piece of work of an ended session.

#include "auth/AuthenticationService.h"

#include <cmath>

#include <QPointer>

#include "auth/AccountAvatarImageStore.h"
#include "auth/AuthenticationHelpers.h"
#include "auth/AuthenticationLog.h"
#include "auth/AuthenticationProfileMerger.h"
#include "base/Background.h"
#include "base/Preferences.h"
#include "localisation/Localizer.h"
#include "service/LumerantServiceSession.h"

namespace lumerant {

namespace {

// Restores a saved sign-in at start, saves it whenever the session changes, and deletes it at
// sign-out or when persistence is turned off. A restore runs in order: a background load of the
// stored record, a token refresh, then an account lookup. Only after all three does it install the
// tokens, the user and the account status. Each restore carries the generation identifier current
// at its start and a cancel token, and checks both after every await. invalidateSessionWork
// replaces the generation, so an older restore or refresh stops without touching state.
// m_sessionRestoreAttempted limits a restore to one try; it is re-armed only for transient
// failures or an unreadable keyring.
constexpr std::chrono::milliseconds restoreLookupRetryDelay{350};
constexpr double defaultTokenLifetimeSeconds = 3600;

// The whole text as a number of seconds: no blanks around it, nothing else in it.
double lifetimeSeconds(const QString &expiresIn)
{
    // Falls back to the default rather than failing. For example, "3600" gives 3600, while " 3600"
    // differs from its trimmed form and "abc" fails to parse, so both give 3600 through the
    // default; a text that parses to infinity or NaN also falls back.
    bool ok = false;
    const double seconds = expiresIn.toDouble(&ok);
    if (!ok || expiresIn != expiresIn.trimmed() || !std::isfinite(seconds))
        return defaultTokenLifetimeSeconds;
    return seconds;
}

} // namespace

bool AuthenticationService::keepsSignedIn() const
{
    return AuthenticationSessionPreferences::keepsSignedIn(m_environment.defaults, m_environment.info);
}

void AuthenticationService::setSuppressRestore(bool suppress)
{
    // restorePersistedSessionIfNeeded reads this flag and stops when it is true; a successful save
    // clears it again.
    m_environment.defaults.setBoolean(AuthenticationSessionPreferences::suppressRestoreKey(m_environment.info), suppress);
}

void AuthenticationService::setTokens(const QString &idToken, const QString &refreshToken, const QString &expiresIn)
{
    m_idToken = idToken;
    m_refreshTokenValue = refreshToken;
    // The expiry sits on the monotonic clock, so a change of wall time does not move it; expiresIn
    // "3600" puts it one hour after now.
    m_tokenExpiration = m_environment.clock->monotonicNow() + secondsToDuration(lifetimeSeconds(expiresIn));
}

void AuthenticationService::clearAccountFields()
{
    // Only the account data is reset here; resetAccountStatus also clears the resolved,
    // refreshing, retrying and error state.
    m_isEmployeeAccount = false;
    m_availableCreditUnits.reset();
    m_quotaExempt = false;
    m_accountType.reset();
    m_organizationProfile.reset();
    m_creditPolicy.reset();
    m_purchaseEligible = false;
}

void AuthenticationService::resetAccountStatus()
{
    clearAccountFields();
    m_isAccountStatusResolved = false;
    m_isAccountStatusRefreshing = false;
    m_isAccountStatusRetrying = false;
    m_accountStatusErrorMessage.reset();
    m_accountStatusUpdateRequired = false;
}

void AuthenticationService::applyRestoredOrSignedInStatus(const QString &idToken, bool keepPrior)
{
    // m_user must already be set, since its id keys the snapshot store; the restore sets it before
    // calling this. A token with employee claims gets an unlimited staff snapshot, which is
    // applied and saved without any lookup.
    if (AuthenticationHelpers::hasEmployeeClaims(idToken)) {
        CachedAccountStatusSnapshot staff;
        staff.employee = true;
        staff.quotaExempt = true;
        staff.accountType = AccountType::employee;
        staff.purchaseEligible = false;
        staff.organization = staffOrganizationProfile();
        staff.creditPolicy = AccountCreditPolicy{AccountCreditMode::unlimited, std::nullopt};
        staff.verifiedAt = m_environment.clock->wallNow();
        applyCachedAccountStatus(staff);
        m_accountStatusSnapshotStore.save(staff, m_user->id);
    } else if (keepPrior) {
        m_isAccountStatusResolved = true;
    } else if (const auto cached = m_accountStatusSnapshotStore.snapshot(m_user->id)) {
        applyCachedAccountStatus(*cached);
    } else {
        // With no staff claims, no kept status and no cached snapshot, the status stays unresolved
        // until a refresh fills it.
        clearAccountFields();
        m_isAccountStatusResolved = false;
    }
    // Every branch ends with no refresh or retry in flight and no error shown.
    m_isAccountStatusRefreshing = false;
    m_isAccountStatusRetrying = false;
    m_accountStatusErrorMessage.reset();
}

void AuthenticationService::restorePersistedSessionIfNeeded(bool forceRetry)
{
    // Restores only into an empty, idle service: no user, no token, no interactive work and no
    // restore already running.
    if (!m_isReady || m_user || m_idToken || m_isWorking || m_sessionRestoreTask)
        return;
    if (!keepsSignedIn() || m_sessionStoragePolicy != AuthenticationSessionStoragePolicy::keychain)
        return;
    if (m_environment.defaults.boolean(AuthenticationSessionPreferences::suppressRestoreKey(m_environment.info)).value_or(false))
        return;
    if (!forceRetry && m_sessionRestoreAttempted)
        return;
    // The attempt is marked before the task starts, so without forceRetry a second call finds it
    // taken even if this one is still running.
    m_sessionRestoreAttempted = true;
    const RunningTask task{QUuid::createUuid(), m_lifetime.child()};
    m_sessionRestoreTask = task;
    m_isRestoringSession = true;
    Q_EMIT stateChanged();
    // The returned task is not awaited here; runRestore clears the bookkeeping itself when the
    // restore ends.
    runRestore(task.id, m_refreshCoordinator.generation, task.cancel);
}

QCoro::Task<> AuthenticationService::runRestore(QUuid restoreID, QUuid expectedGeneration, CancelToken cancel)
{
    // A QPointer tells whether the service was destroyed while the coroutine was suspended.
    const QPointer<AuthenticationService> self(this);
    co_await restorePersistedSession(expectedGeneration, cancel);
    // A restore that was cut short finds another identifier and leaves the bookkeeping alone.
    if (!self || !m_sessionRestoreTask || m_sessionRestoreTask->id != restoreID)
        co_return;
    m_sessionRestoreTask.reset();
    m_isRestoringSession = false;
    Q_EMIT stateChanged();
}

QCoro::Task<> AuthenticationService::restorePersistedSession(QUuid expectedGeneration, CancelToken cancel)
{
    const QPointer<AuthenticationService> self(this);
    if (m_sessionStoragePolicy != AuthenticationSessionStoragePolicy::keychain)
        co_return;
    // The lambda holds its own shared_ptr to the store, so the background load keeps the store
    // alive independently of the service.
    const std::shared_ptr<const AuthenticationSessionStoring> store = m_environment.sessionStore;
    const auto load = [store] { return store->load(); };
    const SessionLoadResult loaded = co_await runInBackground(load, BackgroundPriority::UserInitiated);
    if (!self)
        co_return;
    if (!loaded) {
        // Undecodable data will not become readable later, so it is deleted and restore
        // suppressed, silently.
        if (loaded.error().kind == AuthenticationSessionStoreError::Kind::invalidData) {
            suppressAndDeletePersistedSession(false);
        } else {
            // A keyring that cannot be read now (its service not started yet) may be readable at
            // the next activation: the saved session is neither given up nor suppressed.
            m_sessionRestoreAttempted = false;
            qCCritical(lcAuthentication, "Could not read the saved authentication session");
        }
        co_return;
    }
    // An empty store means nothing was saved; the attempt flag stays set and no retry follows.
    if (!loaded.value() || !m_configuration)
        co_return;
    const PersistedAuthenticationSession record = *loaded.value();
    const QString apiKey = m_configuration->firebaseAPIKey;
    // A new generation means invalidateSessionWork ran (sign-in, sign-out or clear) since this
    // restore began, so its results must not be applied.
    const auto stillCurrent = [&] { return self && m_refreshCoordinator.generation == expectedGeneration && !cancel.isCancelled(); };
    if (!stillCurrent())
        co_return;

    const auto refreshed = co_await m_identity.refreshFirebaseSession(record.refreshToken, apiKey, cancel);
    if (!self)
        co_return;
    if (!refreshed) {
        handleRestoreFailure(refreshed.error(), expectedGeneration, cancel);
        co_return;
    }
    if (!stillCurrent())
        co_return;
    const FirebaseRefreshResponse reply = refreshed.value();
    const AuthenticationFailure mismatch = AuthenticationError::of(AuthenticationError::Kind::accountLinkMismatch);
    // A refresh answer naming a different user than the saved record counts as a mismatch; an
    // answer naming no user is accepted.
    if (reply.userID && *reply.userID != record.userID) {
        handleRestoreFailure(mismatch, expectedGeneration, cancel);
        co_return;
    }

    // A transient lookup failure is retried once after 350 ms.
    const auto lookedUp = co_await lookupWithRetry(reply.idToken, apiKey, restoreLookupRetryDelay, cancel);
    if (!self)
        co_return;
    if (!lookedUp) {
        handleRestoreFailure(lookedUp.error(), expectedGeneration, cancel);
        co_return;
    }
    if (!stillCurrent())
        co_return;
    const FirebaseAccountLookupResponse lookup = lookedUp.value();
    // The lookup must contain the saved user id; otherwise the record belongs to another account.
    const auto account = std::find_if(lookup.users.cbegin(), lookup.users.cend(),
                                      [&record](const auto &user) { return user.localID == record.userID; });
    if (account == lookup.users.cend()) {
        handleRestoreFailure(mismatch, expectedGeneration, cancel);
        co_return;
    }

    QList<AuthenticationProviderProfile> profiles;
    for (const FirebaseProviderUserInfo &info : account->providerUserInfo.value_or(QList<FirebaseProviderUserInfo>()))
        profiles.append({info.providerID, info.email, info.displayName, safeGooglePhotoURL(info.photoURL)});
    // The signing-in provider is Google if any linked profile is Google, else the first linked
    // profile, else Apple. Profiles [apple, google] give google; [password] gives password; none
    // gives apple.
    QString signingInProvider = appleProviderID;
    if (std::any_of(profiles.cbegin(), profiles.cend(), [](const auto &profile) { return profile.providerID == googleProviderID; }))
        signingInProvider = googleProviderID;
    else if (!profiles.isEmpty())
        signingInProvider = profiles.first().providerID;
    const AuthenticationProviderProfile responseProfile{signingInProvider, account->email, account->displayName,
                                                        safeGooglePhotoURL(account->photoURL)};
    const auto merged = makeMergedIdentity(std::nullopt, std::nullopt, record.userID, signingInProvider, responseProfile,
                                           profiles, std::nullopt, lookup);
    if (!merged) {
        handleRestoreFailure(mismatch, expectedGeneration, cancel);
        co_return;
    }

    // The generation is replaced before the new session is installed, so leftover work from before
    // cannot write over it. The restore's last stillCurrent check has already passed at this
    // point.
    invalidateSessionWork();
    setTokens(reply.idToken, reply.refreshToken, reply.expiresIn);
    m_profileProviderID = merged.value().profileProviderID;
    m_user = merged.value().user;
    m_environment.backendSession.update(reply.idToken);
    applyRestoredOrSignedInStatus(reply.idToken, false);
    Q_EMIT stateChanged();
    // The refresh answer may carry a different refresh token, so the record is saved again, with a
    // visible error if that fails.
    persistCurrentSession(true);
    // runRestore awaits this whole coroutine, so the service still reports restoring until the
    // status refresh finishes.
    co_await refreshAccountStatus();
}

void AuthenticationService::handleRestoreFailure(const AuthenticationFailure &failure, const QUuid &expectedGeneration,
                                                 const CancelToken &cancel)
{
    // A restore that an interactive sign-in (or a sign-out) cut short decides nothing about the
    // saved session, whatever its last network call reported.
    if (failure.kind() == AuthenticationFailure::Kind::cancelled || cancel.isCancelled()
        || m_refreshCoordinator.generation != expectedGeneration)
        return;
    // A failure that needs a new sign-in makes the saved secret useless: it is deleted and restore
    // suppressed without an error shown.
    if (shouldDiscardPersistedSession(failure)) {
        suppressAndDeletePersistedSession(false);
        return;
    }
    // Only a failure that a new sign-in would cure ends the saved session. One offline start, a
    // time-out or a struggling service leaves it saved and its restore armed: a passing failure is
    // tried again at the next activation, any other at the next launch.
    if (AuthenticationFailureClassifier::isTransient(failure))
        m_sessionRestoreAttempted = false;
    qCInfo(lcAuthentication, "Saved authentication session was not restored now; it stays saved for a later attempt");
}

bool AuthenticationService::shouldDiscardPersistedSession(const AuthenticationFailure &failure)
{
    return failure.requiresReauthentication();
}

void AuthenticationService::persistCurrentSession(bool showFailure)
{
    // Nothing is written unless persistence is on, the keychain policy applies, and both a user
    // and a refresh token exist.
    if (!keepsSignedIn() || m_sessionStoragePolicy != AuthenticationSessionStoragePolicy::keychain || !m_user || !m_refreshTokenValue)
        return;
    const PersistedAuthenticationSession record{PersistedAuthenticationSession::currentSchemaVersion, m_user->id.trimmed(),
                                                m_refreshTokenValue->trimmed()};
    const SessionWriteResult saved = m_environment.sessionStore->save(record);
    if (saved) {
        // A saved session is restorable again, so any earlier suppression is lifted.
        setSuppressRestore(false);
        return;
    }
    qCCritical(lcAuthentication, "Could not save the authentication session");
    if (showFailure) {
        m_errorMessage = text("authSessionStorageFailed");
        Q_EMIT stateChanged();
    }
}

void AuthenticationService::setSessionPersistenceEnabled(bool enabled)
{
    // The preference is written first because keepsSignedIn, used by the calls below, reads it
    // back.
    m_environment.defaults.setBoolean(AuthenticationSessionPreferences::keepSignedInKey(m_environment.info), enabled);
    if (!enabled) {
        cancelSessionRestoreForInteractiveSignIn();
        suppressAndDeletePersistedSession(true);
        return;
    }
    setSuppressRestore(false);
    persistCurrentSession(true);
    // forceRetry re-arms the restore. It still does nothing while a user or token is present, so
    // it only helps a signed-out service.
    restorePersistedSessionIfNeeded(true);
}

void AuthenticationService::cancelSignIn()
{
    // With nothing in flight, no state change is emitted.
    if (!m_isWorking && !m_authorizationFlowCoordinator.currentID)
        return;
    m_authorizationFlowCoordinator.currentID.reset();
    m_pendingGoogleAuthorization.reset();
    m_pendingAppleAuthorization.reset();
    if (m_authorizationTimeoutTask)
        std::exchange(m_authorizationTimeoutTask, std::nullopt)->cancel.cancel();
    m_isWorking = false;
    m_isDeletingAccount = false;
    m_errorMessage.reset();
    Q_EMIT stateChanged();
}

void AuthenticationService::suppressAndDeletePersistedSession(bool showFailure)
{
    // Suppression is set before the storage check and before removal, so even a failed or skipped
    // delete prevents a later restore.
    setSuppressRestore(true);
    if (m_sessionStoragePolicy != AuthenticationSessionStoragePolicy::keychain)
        return;
    SessionWriteResult deleted = m_environment.sessionStore->remove();
    // The delete is tried a second time before it is reported as failed.
    if (!deleted)
        deleted = m_environment.sessionStore->remove();
    if (deleted)
        return;
    qCCritical(lcAuthentication, "Could not delete the authentication session");
    if (showFailure) {
        m_errorMessage = text("authSessionStorageFailed");
        Q_EMIT stateChanged();
    }
}

void AuthenticationService::clearLocalSession()
{
    // The restore is cancelled and forgotten first, so its final bookkeeping in runRestore finds
    // no matching task and leaves state alone.
    if (m_sessionRestoreTask) {
        m_sessionRestoreTask->cancel.cancel();
        m_sessionRestoreTask.reset();
    }
    m_isRestoringSession = false;
    invalidateSessionWork();
    m_idToken.reset();
    m_refreshTokenValue.reset();
    m_tokenExpiration.reset();
    m_profileProviderID.reset();
    m_user.reset();
    resetAccountStatus();
    m_accountDeletionErrorMessage.reset();
    m_environment.backendSession.clearIdToken();
    // The cached avatar image belongs to the signed-out user, so it is dropped too.
    m_environment.avatarStore.clear();
    Q_EMIT stateChanged();
}

void AuthenticationService::invalidateSessionWork()
{
    // Any restore or refresh holding the old generation now fails its check. Leases, pending
    // requests and the retry and reconciliation tasks of the old session are dropped or cancelled
    // along with it.
    m_refreshCoordinator.generation = QUuid::createUuid();
    m_refreshCoordinator.activeLease.reset();
    m_refreshRequest.abandon();
    m_accountRefreshLease.reset();
    m_accountRefreshRequest.abandon();
    if (m_accountStatusRetryTask) {
        m_accountStatusRetryTask->cancel.cancel();
        m_accountStatusRetryTask.reset();
    }
    m_isAccountStatusRetrying = false;
    // The revision is bumped together with the generation, and refreshing is cleared.
    ++m_accountStatusRefreshRevision;
    m_isAccountStatusRefreshing = false;
    if (m_accountReconciliationTask) {
        m_accountReconciliationTask->cancel.cancel();
        m_accountReconciliationTask.reset();
    }
    Q_EMIT stateChanged();
}

void AuthenticationService::cancelSessionRestoreForInteractiveSignIn()
{
    // Without a running restore, the generation and other session work are left untouched.
    if (!m_sessionRestoreTask)
        return;
    m_sessionRestoreTask->cancel.cancel();
    m_sessionRestoreTask.reset();
    m_isRestoringSession = false;
    invalidateSessionWork();
}

void AuthenticationService::signOut()
{
    // The order matters: pending sign-in stops first, then the stored secret goes and restore is
    // suppressed, then in-memory state is cleared.
    cancelSignIn();
    // A refresh secret that stays stored must not pass for a sign-out: the user is told.
    suppressAndDeletePersistedSession(true);
    clearLocalSession();
}

QCoro::Task<Result<FirebaseAccountLookupResponse, AuthenticationFailure>> AuthenticationService::lookupWithRetry(
    QString idToken, QString apiKey, Clock::Duration retryDelay, CancelToken cancel)
{
    // The client and clock are copied before the first suspension, so later steps do not read
    // service members.
    const IdentityServiceClient identity = m_identity;
    Clock *clock = m_environment.clock;
    auto first = co_await identity.lookupFirebaseAccount(idToken, apiKey, cancel);
    // Success or a lasting failure returns at once; only a transient failure waits and tries once
    // more.
    if (first || !AuthenticationFailureClassifier::isTransient(first.error()))
        co_return first;
    const bool waited = co_await clock->sleep(retryDelay, cancel);
    // A cancelled wait returns a cancelled failure, which handleRestoreFailure ignores.
    if (!waited)
        co_return AuthenticationFailure::cancelled();
    auto second = co_await identity.lookupFirebaseAccount(idToken, apiKey, cancel);
    // The second result is returned as it is, so there are at most two calls.
    co_return second;
}

QCoro::Task<Result<std::optional<FirebaseAccountUpdateResponse>, AuthenticationFailure>> AuthenticationService::updateWithRetry(
    QString idToken, std::optional<QString> displayName, std::optional<QUrl> photoURL, bool returnSecureToken, QString apiKey,
    Clock::Duration retryDelay, CancelToken cancel)
{
    const IdentityServiceClient identity = m_identity;
    Clock *clock = m_environment.clock;
    auto first = co_await identity.updateFirebaseAccountProfile(idToken, displayName, photoURL, returnSecureToken, apiKey, cancel);
    // The profile update follows the lookup's pattern: one retry, only after a transient failure
    // and an uncancelled wait.
    if (first || !AuthenticationFailureClassifier::isTransient(first.error()))
        co_return first;
    const bool waited = co_await clock->sleep(retryDelay, cancel);
    if (!waited)
        co_return AuthenticationFailure::cancelled();
    auto second = co_await identity.updateFirebaseAccountProfile(idToken, displayName, photoURL, returnSecureToken, apiKey, cancel);
    co_return second;
}

} // namespace lumerant
