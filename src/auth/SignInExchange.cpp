// The end of every interactive sign-in: a provider's token becomes a session of the identity
// service with the merged profile and the account's status.

#include "auth/AuthenticationService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include "auth/AuthenticationHelpers.h"
#include "auth/AuthenticationProfileMerger.h"
#include "localisation/Localizer.h"
#include "service/LumerantServiceSession.h"

namespace lumerant {

namespace {

// The timeout applies to the signInWithIdp request; the retry delays pace the lookups and updates
// during the exchange and the later reconciliation.
constexpr std::chrono::seconds signInTimeout{60};
constexpr std::chrono::milliseconds exchangeRetryDelay{250};
constexpr std::chrono::milliseconds reconciliationDelay{750};
constexpr std::chrono::milliseconds reconciliationRetryDelay{500};

// Returned for every case where an answer belongs to an account other than the one being linked or
// expected.
const AuthenticationFailure accountLinkMismatch = AuthenticationError::of(AuthenticationError::Kind::accountLinkMismatch);

bool hasProvider(const QList<AuthenticationProviderProfile> &profiles, const QString &providerID)
{
    return std::any_of(profiles.cbegin(), profiles.cend(), [&](const auto &profile) { return profile.providerID == providerID; });
}

bool hasProvider(const std::optional<FirebaseAccountLookupUser> &account, const QString &providerID)
{
    if (!account || !account->providerUserInfo)
        return false;
    const auto &infos = *account->providerUserInfo;
    return std::any_of(infos.cbegin(), infos.cend(), [&](const auto &info) { return info.providerID == providerID; });
}

std::optional<FirebaseAccountLookupUser> accountIn(const FirebaseAccountLookupResponse &lookup, const QString &userID)
{
    // Only the user whose localID matches counts; a lookup that lists other users yields nullopt.
    for (const auto &user : lookup.users) {
        if (user.localID == userID)
            return user;
    }
    return std::nullopt;
}

// The provider's token, plus its access token and nonce when present, goes form-encoded inside
// postBody; the identity service returns secure tokens and the provider credential.
QByteArray signInBody(const AuthenticationService::ProviderSignIn &signIn, const std::optional<QString> &heldIDToken)
{
    QList<std::pair<QString, QString>> pairs{{QStringLiteral("providerId"), signIn.providerID},
                                             {QStringLiteral("id_token"), signIn.providerIDToken}};
    if (signIn.providerAccessToken)
        pairs.append({QStringLiteral("access_token"), *signIn.providerAccessToken});
    if (signIn.rawNonce)
        pairs.append({QStringLiteral("nonce"), *signIn.rawNonce});
    QJsonObject body{{QStringLiteral("requestUri"), QStringLiteral("http://localhost")},
                     {QStringLiteral("postBody"), AuthenticationHelpers::formString(pairs)},
                     {QStringLiteral("returnSecureToken"), true},
                     {QStringLiteral("returnIdpCredential"), true}};
    // With a session held, the identity service adds the provider to that account.
    if (heldIDToken)
        body.insert(QStringLiteral("idToken"), *heldIDToken);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

} // namespace

QCoro::Task<Result<void, AuthenticationFailure>> AuthenticationService::exchangeWithFirebase(ProviderSignIn signIn)
{
    using Done = Result<void, AuthenticationFailure>;
    // After every co_await the coroutine checks this pointer to learn whether the service was
    // destroyed.
    const QPointer<AuthenticationService> self(this);
    if (!m_configuration)
        co_return AuthenticationFailure(AuthenticationError::of(AuthenticationError::Kind::missingConfiguration));
    // Copied so that a configuration change while awaiting does not affect this exchange.
    const AuthenticationConfiguration configuration = *m_configuration;
    // The exchange stays current only while the service lives, the refresh generation is unchanged
    // and its flow is still the active one. A stale exchange ends with success and changes
    // nothing.
    const auto isCurrent = [&] {
        return self && m_refreshCoordinator.generation == signIn.expectedGeneration
            && m_authorizationFlowCoordinator.isCurrent(signIn.expectedFlowID);
    };
    if (!isCurrent())
        co_return Done();

    // The held session is snapshotted before any await, so linking and merging use the state as it
    // was when sign-in started.
    const std::optional<AuthenticatedUser> priorUser = m_user;
    const std::optional<QString> priorProfileProviderID = m_profileProviderID;
    const std::optional<QString> priorIDToken = m_idToken;
    const bool priorResolved = m_isAccountStatusResolved;
    const CachedAccountStatusSnapshot priorStatus{m_isEmployeeAccount, m_availableCreditUnits, m_quotaExempt, m_accountType,
                                                  m_purchaseEligible, m_organizationProfile, m_creditPolicy, QDateTime()};
    // A required link needs a held session of exactly that user with an ID token; otherwise
    // nothing is sent.
    if (signIn.requiredLinkUserID && (!priorUser || priorUser->id != *signIn.requiredLinkUserID || !priorIDToken))
        co_return accountLinkMismatch;
    // Any held user with a token also means linking, because signInBody sends that token and the
    // provider is added to that account.
    const bool linking = signIn.requiredLinkUserID || (priorUser && priorIDToken);

    const auto url = m_identity.identityToolkitURL(QStringLiteral("accounts:signInWithIdp"), configuration.firebaseAPIKey);
    if (!url)
        co_return AuthenticationFailure(url.error());
    const CancelToken lifetime = m_lifetime;
    HttpRequest request = jsonPostRequest(url.value(), signInBody(signIn, priorIDToken), signInTimeout);
    const auto answered = co_await m_identity.perform<FirebaseSignInResponse>(std::move(request), lifetime);
    if (!answered)
        co_return answered.error();
    if (!isCurrent())
        co_return Done();
    const FirebaseSignInResponse answer = answered.value();
    // The answer must belong to the required user and, when linking, to the prior user; on a
    // mismatch no state has been changed yet.
    if ((signIn.requiredLinkUserID && *signIn.requiredLinkUserID != answer.localID)
        || (linking && priorUser && priorUser->id != answer.localID))
        co_return accountLinkMismatch;

    std::optional<QUrl> providerPhoto;
    // For Google the preferred photo wins; otherwise the ID token's "picture" claim is used,
    // passed through safeGooglePhotoURL.
    if (signIn.providerID == googleProviderID) {
        providerPhoto = signIn.preferredPhotoURL
            ? signIn.preferredPhotoURL
            : safeGooglePhotoURL(AuthenticationHelpers::jwtStringClaim(QStringLiteral("picture"), signIn.providerIDToken));
    }
    QList<AuthenticationProviderProfile> responseProviderProfiles;
    for (const FirebaseProviderUserInfo &info : answer.providerUserInfo.value_or(QList<FirebaseProviderUserInfo>()))
        responseProviderProfiles.append({info.providerID, info.email, info.displayName, safeGooglePhotoURL(info.photoURL)});
    const AuthenticationProviderProfile responseProfile{signIn.providerID, answer.email, answer.displayName,
                                                        safeGooglePhotoURL(answer.photoURL)};
    const AuthenticationProviderProfile preferredProfile{signIn.providerID, signIn.preferredEmail, signIn.preferredDisplayName,
                                                         providerPhoto};
    FirebaseSessionCredentials credentials{answer.idToken, answer.refreshToken, answer.expiresIn};

    const auto looked = co_await lookupWithRetry(answer.idToken, configuration.firebaseAPIKey, exchangeRetryDelay, lifetime);
    // A failed lookup is not fatal: the exchange continues and lookupFailed defers the profile
    // work to reconciliation.
    const std::optional<FirebaseAccountLookupUser> account = looked ? accountIn(looked.value(), answer.localID) : std::nullopt;
    const bool lookupFailed = !account;
    if (!isCurrent())
        co_return Done();

    const bool googleKnown = (priorUser && priorUser->providerIDs.contains(googleProviderID))
        || hasProvider(responseProviderProfiles, googleProviderID) || hasProvider(account, googleProviderID);
    const bool hasName = AuthenticationHelpers::safeProfileDisplayName(signIn.preferredDisplayName).has_value();
    // Example: Apple sign-in with a name, a found account and no Google provider updates now; the
    // same with a failed lookup sets persistProfile instead, for reconciliation to write. Google
    // sign-in always updates.
    const bool update = signIn.providerID == googleProviderID
        || (signIn.providerID == appleProviderID && hasName && account && !googleKnown);
    const bool persistProfile = !update && signIn.providerID == appleProviderID && hasName && !account && !googleKnown;
    bool updateFailed = false;
    if (update) {
        const auto updated = co_await updateWithRetry(answer.idToken, signIn.preferredDisplayName, providerPhoto, true,
                                                      configuration.firebaseAPIKey, exchangeRetryDelay, lifetime);
        // A failed update is only flagged; a reply naming another user is a mismatch, and
        // otherwise its tokens replace the credentials.
        if (!updated) {
            updateFailed = true;
        } else if (updated.value()) {
            const FirebaseAccountUpdateResponse &reply = *updated.value();
            if (reply.localID && *reply.localID != answer.localID)
                co_return accountLinkMismatch;
            credentials = credentials.replacing(reply);
        }
    }
    if (!isCurrent())
        co_return Done();

    // The prior user and profile provider are merged only when linking, and the lookup only when
    // it contained this account.
    const auto merged = makeMergedIdentity(linking ? priorUser : std::nullopt, linking ? priorProfileProviderID : std::nullopt,
                                           answer.localID, signIn.providerID, responseProfile, responseProviderProfiles,
                                           preferredProfile, account ? std::optional(looked.value()) : std::nullopt);
    if (!merged)
        co_return accountLinkMismatch;

    // From here the exchange commits: session work is invalidated before the new tokens, user and
    // backend token are installed.
    invalidateSessionWork();
    setTokens(credentials.idToken, credentials.refreshToken, credentials.expiresIn);
    m_profileProviderID = merged.value().profileProviderID;
    m_user = merged.value().user;
    m_environment.backendSession.update(credentials.idToken);
    // When linking onto a session whose status was already resolved, the snapshot is copied back
    // into the status fields and applyRestoredOrSignedInStatus is told to keep it; an unknown
    // purchase eligibility becomes false.
    const bool keepPriorStatus = linking && priorResolved;
    if (keepPriorStatus) {
        m_isEmployeeAccount = priorStatus.employee;
        m_availableCreditUnits = priorStatus.availableCreditUnits;
        m_quotaExempt = priorStatus.quotaExempt;
        m_accountType = priorStatus.accountType;
        m_organizationProfile = priorStatus.organization;
        m_creditPolicy = priorStatus.creditPolicy;
        m_purchaseEligible = priorStatus.purchaseEligible.value_or(false);
    }
    applyRestoredOrSignedInStatus(credentials.idToken, keepPriorStatus);
    Q_EMIT stateChanged();
    persistCurrentSession(true);

    // Any deferred part shows the delayed-sync message and hands reconciliation everything it
    // needs to redo the merge and the profile write.
    if (lookupFailed || updateFailed || persistProfile) {
        m_errorMessage = text("authProfileSyncDelayed");
        Q_EMIT stateChanged();
        scheduleAccountReconciliation({answer.localID, signIn.providerID, responseProfile, responseProviderProfiles, preferredProfile,
                                       persistProfile, signIn.preferredDisplayName, providerPhoto, configuration});
    }
    co_await refreshAccountStatus();
    co_return Done();
}

void AuthenticationService::scheduleAccountReconciliation(ReconciliationRequest request)
{
    // Only one reconciliation runs at a time: the previous one is cancelled, and the new one gets
    // a fresh ID and a cancel token tied to the service's lifetime.
    if (m_accountReconciliationTask)
        m_accountReconciliationTask->cancel.cancel();
    const RunningTask task{QUuid::createUuid(), m_lifetime.child()};
    m_accountReconciliationTask = task;
    runAccountReconciliation(task.id, m_refreshCoordinator.generation, std::move(request), task.cancel);
}

bool AuthenticationService::reconciliationIsCurrent(const QUuid &reconciliationID, const QUuid &generation,
                                                    const QString &expectedUserID) const
{
    // A reconciliation stays current only while it is the latest task, the refresh generation is
    // unchanged and the same user is still signed in.
    return m_accountReconciliationTask && m_accountReconciliationTask->id == reconciliationID
        && m_refreshCoordinator.generation == generation && m_user && m_user->id == expectedUserID;
}

QCoro::Task<> AuthenticationService::runAccountReconciliation(QUuid reconciliationID, QUuid generation,
                                                              ReconciliationRequest request, CancelToken cancel)
{
    const QPointer<AuthenticationService> self(this);
    Clock *clock = m_environment.clock;
    const auto isCurrent = [&] { return self && reconciliationIsCurrent(reconciliationID, generation, request.expectedUserID); };
    // Clears the task only if it is still this one, so finishing never drops a newer
    // reconciliation.
    const auto end = [&] {
        if (self && m_accountReconciliationTask && m_accountReconciliationTask->id == reconciliationID)
            m_accountReconciliationTask.reset();
    };
    const auto lookupFailed = [&](const AuthenticationFailure &failure) {
        // A cancellation ends silently; other failures show the delayed-sync message only while
        // still current.
        if (failure.kind() != AuthenticationFailure::Kind::cancelled && isCurrent()) {
            m_errorMessage = text("authProfileSyncDelayed");
            Q_EMIT stateChanged();
        }
        end();
    };

    const bool waited = co_await clock->sleep(reconciliationDelay, cancel);
    // A cancelled wait, a stale task or a missing ID token ends without any network call.
    if (!waited || !isCurrent() || !m_idToken) {
        end();
        co_return;
    }
    // Captured once and used for both the lookup and the update, even if the held token changes
    // meanwhile.
    const QString idToken = *m_idToken;
    const QString apiKey = request.configuration.firebaseAPIKey;
    const auto looked = co_await lookupWithRetry(idToken, apiKey, reconciliationRetryDelay, cancel);
    // Once the service is gone, no member may be touched, not even by end.
    if (!self)
        co_return;
    if (!looked) {
        lookupFailed(looked.error());
        co_return;
    }
    const std::optional<FirebaseAccountLookupUser> account = accountIn(looked.value(), request.expectedUserID);
    if (!account) {
        // A lookup without the expected user is treated as an invalid response.
        lookupFailed(AuthenticationError::of(AuthenticationError::Kind::invalidResponse));
        co_return;
    }
    // Checked again because the lookup awaited; a sign-out or newer task in between ends quietly.
    if (!isCurrent() || !m_idToken) {
        end();
        co_return;
    }
    const auto merged = makeMergedIdentity(m_user, m_profileProviderID, request.expectedUserID, request.signingInProviderID,
                                           request.responseProfile, request.responseProviderProfiles, request.preferredProfile,
                                           looked.value());
    if (!merged) {
        lookupFailed(accountLinkMismatch);
        co_return;
    }
    m_user = merged.value().user;
    m_profileProviderID = merged.value().profileProviderID;
    Q_EMIT stateChanged();

    const bool googleLinked = hasProvider(account, googleProviderID) || merged.value().user.providerIDs.contains(googleProviderID);
    // The profile is written only if the exchange deferred it, and then only for a Google sign-in
    // or an account without Google linked, so an Apple name is not written over a Google-linked
    // profile.
    const bool write = request.persistProfile && (request.signingInProviderID == googleProviderID || !googleLinked);
    bool written = true;
    if (write) {
        const auto updated = co_await updateWithRetry(idToken, request.profileDisplayName, request.profilePhotoURL, false, apiKey,
                                                      reconciliationRetryDelay, cancel);
        if (!self)
            co_return;
        // A successful update whose reply names no user, or the expected one, counts as written;
        // an empty reply counts too.
        written = updated && (!updated.value() || !updated.value()->localID || *updated.value()->localID == request.expectedUserID);
        if (!written) {
            m_errorMessage = text("authProfileSyncDelayed");
            Q_EMIT stateChanged();
        }
    }
    // Only the delayed-sync message is cleared; any other error message stays.
    if (written && m_errorMessage == text("authProfileSyncDelayed")) {
        m_errorMessage.reset();
        Q_EMIT stateChanged();
    }
    co_await refreshAccountStatus();
    end();
}

} // namespace lumerant
