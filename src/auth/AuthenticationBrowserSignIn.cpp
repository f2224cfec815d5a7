/*
 * Runs the browser sign-in flows for Google and Apple. Each start method builds an authorization
 * URL with fresh random state, stores a pending record, begins a flow and arms a timeout before
 * opening the browser. Google also gets a PKCE verifier and Apple a nonce. handleOpenURL takes the
 * redirect back, accepts it only when its state matches the pending record, and passes it to a
 * coroutine that redeems it through exchangeWithFirebase. These paths share the pending Google and
 * Apple records, the flow coordinator's current ID and the single timeout task. Whichever path
 * ends a flow first takes the pending record out, so the other paths find nothing left to finish.
 */
#include "auth/AppleWebOAuthCallback.h"
#include "auth/AuthenticationHelpers.h"
#include "auth/AuthenticationLog.h"
#include "auth/AuthenticationProfileMerger.h"
#include "auth/AuthenticationService.h"
#include "auth/SignInMessages.h"
#include "localisation/Localizer.h"

#include <QUrlQuery>

namespace lumerant {

namespace H = AuthenticationHelpers;

namespace {

// Compared with the configured Apple callback scheme in startAppleAuthorization to pick the form
// of the state.
const QString developmentAppleCallbackScheme = QStringLiteral("kovra-lumerant-dev");
// Used as both the idle and the total limit of the Google token and user-info requests.
constexpr std::chrono::seconds googleRequestTimeout{60};

// Replaces the URL's query with the pairs in the given order. Names are fully percent-encoded,
// while values leave ':' and '/' as they are, so a redirect such as scheme:/oauthredirect stays
// readable. The query is set in StrictMode, so bad input leaves the URL invalid and the callers'
// isValid check rejects it.
QUrl withQuery(QUrl url, const QList<std::pair<QString, QString>> &items)
{
    QUrlQuery query;
    for (const auto &[name, value] : items)
        query.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(name)), QString::fromUtf8(QUrl::toPercentEncoding(value, ":/")));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

// The first value of a query item, as the browser sent it.
std::optional<QString> firstQueryValue(const QUrl &url, const QString &name)
{
    // Splits the raw, still-encoded query on '&' itself, so each name and value is decoded exactly
    // once and an encoded '&' or '=' inside a value is kept. '+' is never turned into a space. The
    // first item with the name wins.
    for (const QString &piece : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        if (equals >= 0 && QUrl::fromPercentEncoding(piece.left(equals).toUtf8()) == name)
            return QUrl::fromPercentEncoding(piece.mid(equals + 1).toUtf8());
        // A bare name with no '=' counts as present but valueless and stops the search:
        // "state&state=x" yields nullopt, not "x".
        if (equals < 0 && QUrl::fromPercentEncoding(piece.toUtf8()) == name)
            return std::nullopt;
    }
    // Also reached for an empty query, which splits into one empty piece that matches no non-empty
    // name.
    return std::nullopt;
}

// Turns a failure into a short fixed label for the Apple failure log line, so service text never
// reaches the log beyond these labels and an HTTP status.
QString appleFailureCategory(const AuthenticationFailure &failure)
{
    if (failure.kind() == AuthenticationFailure::Kind::network)
        return QStringLiteral("network");
    // Decoding and cancelled failures carry no error and land here as well.
    if (!failure.error())
        return QStringLiteral("unexpected");
    const AuthenticationError &error = *failure.error();
    using Kind = AuthenticationError::Kind;
    switch (error.kind()) {
    case Kind::httpFailure:
        return QStringLiteral("http_%1").arg(error.status());
    case Kind::serviceRejected: {
        // Upper-cased so matching ignores case. The codes are tried in list order and the first
        // substring found wins: "invalid_id_token: detail" gives firebase_token_rejected.
        const QString message = error.message().toUpper();
        for (const auto &[code, category] : {std::pair{"MISSING_OR_INVALID_NONCE", "firebase_nonce_rejected"},
                                             std::pair{"INVALID_IDP_RESPONSE", "firebase_idp_rejected"},
                                             std::pair{"INVALID_ID_TOKEN", "firebase_token_rejected"},
                                             std::pair{"FEDERATED_USER_ID_ALREADY_LINKED", "provider_already_linked"}})
            if (message.contains(QLatin1String(code)))
                return QString::fromLatin1(category);
        return QStringLiteral("firebase_rejected");
    }
    case Kind::missingConfiguration:
        return QStringLiteral("configuration_missing");
    case Kind::invalidAuthorizationURL:
        return QStringLiteral("authorization_url_invalid");
    case Kind::cannotStartBrowser:
        return QStringLiteral("browser_unavailable");
    case Kind::invalidOAuthCallback:
        return QStringLiteral("callback_contract");
    case Kind::accountLinkMismatch:
        return QStringLiteral("account_link_mismatch");
    case Kind::invalidResponse:
        return QStringLiteral("firebase_response_invalid");
    case Kind::noRefreshToken:
        return QStringLiteral("session_expired");
    }
    // Reached only for a Kind value that none of the cases above names.
    return QStringLiteral("unexpected");
}

} // namespace

// Drops a Google authorization still waiting for its redirect and ends the current flow. It does
// nothing when no Google record is pending or no flow is current, so a pending Apple flow is never
// ended here.
void AuthenticationService::abandonWaitingGoogleFlow()
{
    if (!m_pendingGoogleAuthorization || !m_authorizationFlowCoordinator.currentID)
        return;
    m_pendingGoogleAuthorization.reset();
    finishAuthorizationFlow(*m_authorizationFlowCoordinator.currentID);
}

// Starts a Google authorization-code flow with PKCE. With requiredLinkUserID set, it links Google
// to that user instead of signing in, and it needs the signed-in user to match and an ID token to
// be held, otherwise it only reports an expired session.
void AuthenticationService::startGoogleAuthorization(std::optional<QString> requiredLinkUserID)
{
    configureIfNeeded();
    // A Google flow still waiting for its redirect was most likely abandoned in the browser.
    abandonWaitingGoogleFlow();
    // While not ready, while other work runs or without configuration, the request is ignored
    // silently, after the stale Google flow has already been ended above.
    if (!m_isReady || m_isWorking || !m_configuration)
        return;
    if (requiredLinkUserID && (!m_user || m_user->id != *requiredLinkUserID || !m_idToken)) {
        m_errorMessage = text("authSessionExpired");
        Q_EMIT stateChanged();
        return;
    }
    // Only a fresh sign-in cancels session restoration; a link must keep the current session.
    if (!requiredLinkUserID)
        cancelSessionRestoreForInteractiveSignIn();

    // Holds 32 characters of state and a 64-character verifier. The redirect URI is the
    // reversed-client-ID scheme with a fixed path, and exchangeGoogleCode must send the identical
    // string again.
    PendingGoogleAuthorization pending{H::randomURLSafeString(32), H::randomURLSafeString(64),
                                       m_configuration->callbackScheme + QStringLiteral(":/oauthredirect"), requiredLinkUserID};
    // Only the unpadded base64url SHA-256 of the verifier travels in the URL; the verifier itself
    // is revealed only in the token exchange.
    const QUrl url = withQuery(SignInEndpoints::resolved(m_environment.signInEndpoints.googleAccountsBase, QStringLiteral("/o/oauth2/v2/auth")),
                               {{QStringLiteral("client_id"), m_configuration->googleClientID},
                                {QStringLiteral("redirect_uri"), pending.redirectURI},
                                {QStringLiteral("response_type"), QStringLiteral("code")},
                                {QStringLiteral("scope"), QStringLiteral("openid email profile")},
                                {QStringLiteral("state"), pending.state},
                                {QStringLiteral("code_challenge"), H::sha256Base64URL(pending.verifier)},
                                {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                                {QStringLiteral("prompt"), QStringLiteral("select_account")}});
    // Anything but a valid https URL is refused, for example when the configured accounts base is
    // not https. No flow is begun in that case.
    if (!url.isValid() || url.scheme() != QLatin1String("https")) {
        m_errorMessage = SignInMessages::signInMessage(AuthenticationError::of(AuthenticationError::Kind::invalidAuthorizationURL), textLanguage());
        Q_EMIT stateChanged();
        return;
    }
    // The flow is begun and the pending record stored before the browser opens, so handleOpenURL
    // finds both when the redirect comes back.
    const QUuid flowID = beginAuthorizationFlow();
    m_errorMessage.reset();
    m_pendingGoogleAuthorization = std::move(pending);
    scheduleAuthorizationTimeout(flowID, googleRedirectTimeout);
    Q_EMIT stateChanged();
    if (m_environment.browser->openInDefaultBrowser(url))
        return;
    // When the browser could not open, the pending record is undone and the flow ended, so a new
    // attempt is not blocked.
    m_pendingGoogleAuthorization.reset();
    m_errorMessage = SignInMessages::signInMessage(AuthenticationError::of(AuthenticationError::Kind::cannotStartBrowser), textLanguage());
    finishAuthorizationFlow(flowID);
    Q_EMIT stateChanged();
}

// Links Google to the signed-in user; without both a user and an ID token it only sets the
// expired-session message.
void AuthenticationService::linkWithGoogle()
{
    if (m_user && m_idToken) {
        startGoogleAuthorization(m_user->id);
        return;
    }
    m_errorMessage = text("authSessionExpired");
    Q_EMIT stateChanged();
}

// Returns true only when the URL was taken as the redirect of the pending flow; false tells the
// caller the URL was not used. Apple callbacks are tested first, by their own scheme route.
bool AuthenticationService::handleOpenURL(const QUrl &url)
{
    if (m_configuration && m_pendingAppleAuthorization && AppleWebOAuthRoute::matches(url, m_configuration->appleCallbackScheme)) {
        // Any program can open this URL: one without the pending state must not end the flow.
        if (AppleWebOAuthCallbackParser::state(url) != m_pendingAppleAuthorization->state)
            return false;
        finishAppleWebAuthentication(url);
        return true;
    }
    // Google redirects come back on the reversed-client-ID scheme; an empty scheme is never
    // accepted.
    if (!m_configuration || url.scheme().isEmpty() || url.scheme() != m_configuration->callbackScheme)
        return false;
    // With no Google record pending or no flow current, there is nothing this redirect could
    // complete.
    if (!m_pendingGoogleAuthorization || !m_authorizationFlowCoordinator.currentID)
        return false;
    // A forged or stale redirect must not end the flow the user is still completing.
    if (firstQueryValue(url, QStringLiteral("state")) != m_pendingGoogleAuthorization->state)
        return false;
    // The pending record is taken out before the coroutine starts, so a second matching redirect
    // fails the checks above and cannot redeem the code twice. The flow ID and refresh generation
    // of this moment travel with the request.
    PendingGoogleAuthorization pending = *std::exchange(m_pendingGoogleAuthorization, std::nullopt);
    redeemGoogleRedirect(url, std::move(pending), *m_configuration, *m_authorizationFlowCoordinator.currentID,
                         m_refreshCoordinator.generation);
    return true;
}

// Exchanges the code and verifier for Google tokens, fetches the profile when an access token came
// back, then signs in or links through exchangeWithFirebase. The arguments are taken by value so
// they live in the coroutine frame. self becomes null if the service is destroyed while suspended,
// and each resume checks it before touching members.
QCoro::Task<> AuthenticationService::redeemGoogleRedirect(QUrl url, PendingGoogleAuthorization pending,
                                                          AuthenticationConfiguration configuration, QUuid flowID, QUuid generation)
{
    const QPointer<AuthenticationService> self(this);
    // The message is set only while this flow is still current, but finishAuthorizationFlow is
    // called either way.
    const auto fail = [&](const AuthenticationFailure &failure) {
        if (m_authorizationFlowCoordinator.isCurrent(flowID)) {
            m_errorMessage = SignInMessages::signInMessage(failure, textLanguage());
            Q_EMIT stateChanged();
        }
        finishAuthorizationFlow(flowID);
    };
    const std::optional<QString> code = firstQueryValue(url, QStringLiteral("code"));
    // A redirect without a code, such as one carrying only an error parameter, ends as
    // invalidOAuthCallback.
    if (!code) {
        fail(AuthenticationError::of(AuthenticationError::Kind::invalidOAuthCallback));
        co_return;
    }
    auto tokens = co_await exchangeGoogleCode(*code, pending.verifier, pending.redirectURI, configuration);
    if (!self)
        co_return;
    if (!tokens) {
        fail(tokens.error());
        co_return;
    }
    // The profile is optional: no access token or a failed fetch only leaves email, name and photo
    // empty, and the sign-in goes on.
    std::optional<GoogleUserInfoResponse> profile;
    if (tokens.value().accessToken) {
        auto fetched = co_await fetchGoogleProfile(*tokens.value().accessToken);
        if (!self)
            co_return;
        if (fetched)
            profile = std::move(fetched).value();
    }
    // The slot Apple sign-in fills with its nonce stays empty here. The photo URL goes through
    // safeGooglePhotoURL first.
    ProviderSignIn signIn{googleProviderID,
                          tokens.value().idToken,
                          tokens.value().accessToken,
                          std::nullopt,
                          profile ? profile->email : std::nullopt,
                          profile ? profile->name : std::nullopt,
                          profile ? safeGooglePhotoURL(profile->picture) : std::nullopt,
                          generation,
                          flowID,
                          pending.requiredLinkUserID};
    auto exchanged = co_await exchangeWithFirebase(std::move(signIn));
    if (!self)
        co_return;
    if (!exchanged) {
        fail(exchanged.error());
        co_return;
    }
    // Success also ends the flow, without touching the error message.
    finishAuthorizationFlow(flowID);
}

// Sends the code and verifier to the token endpoint as a form body. formString sorts and
// percent-encodes the fields, so equal inputs give an identical body. The reply decodes into
// GoogleTokenResponse or fails with an AuthenticationFailure.
QCoro::Task<Result<GoogleTokenResponse, AuthenticationFailure>> AuthenticationService::exchangeGoogleCode(
    QString code, QString verifier, QString redirectURI, AuthenticationConfiguration configuration)
{
    HttpRequest request;
    request.method = "POST";
    request.url = SignInEndpoints::resolved(m_environment.signInEndpoints.googleTokenBase, QStringLiteral("/token"));
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    request.body = H::formString({{QStringLiteral("client_id"), configuration.googleClientID},
                                  {QStringLiteral("code"), code},
                                  {QStringLiteral("code_verifier"), verifier},
                                  {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                  {QStringLiteral("redirect_uri"), redirectURI}})
                       .toUtf8();
    request.idleTimeout = request.totalTimeout = googleRequestTimeout;
    const IdentityServiceClient identity = m_identity;
    // The request is awaited through a local copy of the client rather than through the member.
    co_return co_await identity.perform<GoogleTokenResponse>(std::move(request), m_lifetime);
}

// Calls the user-info endpoint with the access token as a Bearer credential, under the same limits
// as the token request.
QCoro::Task<Result<GoogleUserInfoResponse, AuthenticationFailure>> AuthenticationService::fetchGoogleProfile(QString accessToken)
{
    HttpRequest request;
    request.url = SignInEndpoints::resolved(m_environment.signInEndpoints.googleUserInfoBase, QStringLiteral("/v1/userinfo"));
    request.setHeader("Authorization", "Bearer " + accessToken.toUtf8());
    request.idleTimeout = request.totalTimeout = googleRequestTimeout;
    const IdentityServiceClient identity = m_identity;
    co_return co_await identity.perform<GoogleUserInfoResponse>(std::move(request), m_lifetime);
}

// --- Apple ---

void AuthenticationService::startAppleAuthorization(AppleAuthorizationPurpose purpose)
{
    // Starts Apple web sign-in for a purpose of sign-in, link or account deletion. The answer is
    // form-posted to the configured redirect URI and comes back to the app on the Apple callback
    // scheme, where handleOpenURL matches it.
    configureIfNeeded();
    abandonWaitingGoogleFlow();
    if (!m_isReady || m_isWorking || !m_configuration)
        return;
    // Only an interactive sign-in with no current user cancels session restoration; deletion and
    // linking rely on the existing session.
    if (!purpose.isAccountDeletion() && !m_user)
        cancelSessionRestoreForInteractiveSignIn();
    // The state is 40 characters either way: "d_" plus 38 random characters on the development
    // scheme, 40 random characters otherwise.
    const QString state = m_configuration->appleCallbackScheme == developmentAppleCallbackScheme
        ? QStringLiteral("d_") + H::randomURLSafeString(38)
        : H::randomURLSafeString(40);
    // The raw nonce stays in the pending record and Apple receives only its SHA-256 hex. The raw
    // value later goes to exchangeWithFirebase, and its hash goes to account deletion.
    const QString nonce = H::randomURLSafeString(40);
    QList<std::pair<QString, QString>> items{{QStringLiteral("client_id"), m_configuration->appleServiceID},
                                              {QStringLiteral("redirect_uri"), m_configuration->appleRedirectURI.toString(QUrl::FullyEncoded)},
                                              {QStringLiteral("response_type"), QStringLiteral("code id_token")},
                                              {QStringLiteral("response_mode"), QStringLiteral("form_post")},
                                              {QStringLiteral("state"), state},
                                              {QStringLiteral("nonce"), H::sha256Hex(nonce)}};
    // Only sign-in asks for name and email; link and deletion request no scope.
    if (purpose.kind == AppleAuthorizationPurpose::Kind::signIn)
        items.append({QStringLiteral("scope"), QStringLiteral("name email")});
    const QUrl url = withQuery(SignInEndpoints::resolved(m_environment.signInEndpoints.appleAuthorizationBase, QStringLiteral("/auth/authorize")), items);
    if (!url.isValid() || url.scheme() != QLatin1String("https")) {
        setAppleAuthorizationError(AuthenticationError::of(AuthenticationError::Kind::invalidAuthorizationURL), purpose);
        return;
    }
    const QUuid flowID = beginAuthorizationFlow();
    m_pendingAppleAuthorization = PendingAppleAuthorization{state, nonce, purpose};
    // Only the message of the current purpose is cleared. A deletion also sets
    // m_isDeletingAccount, which endAppleAuthorization clears again.
    if (purpose.isAccountDeletion()) {
        m_isDeletingAccount = true;
        m_accountDeletionErrorMessage.reset();
    } else {
        m_errorMessage.reset();
    }
    Q_EMIT stateChanged();
    scheduleAuthorizationTimeout(flowID, appleAuthorizationTimeout);
    // Chrome first; without it the default browser stands in for the system's sign-in sheet.
    if (m_environment.browser->openInChrome(url) || m_environment.browser->openInDefaultBrowser(url))
        return;
    // When neither browser opened, the pending record is undone, the error reported by purpose,
    // and the flow ended, which also clears the deleting flag.
    m_pendingAppleAuthorization.reset();
    setAppleAuthorizationError(AuthenticationError::of(AuthenticationError::Kind::cannotStartBrowser), purpose);
    endAppleAuthorization(flowID);
}

// Links Apple to the signed-in user; without both a user and an ID token it only sets the
// expired-session message.
void AuthenticationService::linkWithApple()
{
    if (m_user && m_idToken) {
        startAppleAuthorization(AppleAuthorizationPurpose::link(m_user->id));
        return;
    }
    m_errorMessage = text("authSessionExpired");
    Q_EMIT stateChanged();
}

// A deletion failure always shows the generic service-error text; other purposes get a message
// built from the failure itself.
void AuthenticationService::setAppleAuthorizationError(const AuthenticationFailure &failure, const AppleAuthorizationPurpose &purpose)
{
    if (purpose.isAccountDeletion())
        m_accountDeletionErrorMessage = AccountDeletionCopy::text(AccountDeletionCopyKey::serviceError, textLanguage());
    else
        m_errorMessage = SignInMessages::signInMessage(failure, textLanguage());
    Q_EMIT stateChanged();
}

// Clears the deleting flag whatever the purpose, announces the change, then ends the flow.
void AuthenticationService::endAppleAuthorization(const QUuid &flowID)
{
    m_isDeletingAccount = false;
    Q_EMIT stateChanged();
    finishAuthorizationFlow(flowID);
}

// Takes the pending Apple record out and parses the callback against its state and the callback
// scheme. A malformed callback is logged with a fixed label and reported. A cancellation ends the
// flow without a message. A success goes to handOverAppleAuthorization with the current refresh
// generation.
void AuthenticationService::finishAppleWebAuthentication(const QUrl &callbackURL)
{
    // handleOpenURL checks the record and configuration but not the current flow, so all three are
    // checked here.
    if (!m_pendingAppleAuthorization || !m_configuration || !m_authorizationFlowCoordinator.currentID)
        return;
    const PendingAppleAuthorization pending = *std::exchange(m_pendingAppleAuthorization, std::nullopt);
    const QUuid flowID = *m_authorizationFlowCoordinator.currentID;
    const auto result = AppleWebOAuthCallbackParser::parse(callbackURL, pending.state, m_configuration->appleCallbackScheme);
    if (!result) {
        qCCritical(lcAuthentication, "Apple authorization failed: callback_contract");
        setAppleAuthorizationError(AuthenticationError::of(AuthenticationError::Kind::invalidOAuthCallback), pending.purpose);
        endAppleAuthorization(flowID);
        return;
    }
    if (result->kind == AppleWebOAuthCallbackResult::Kind::cancelled) {
        endAppleAuthorization(flowID);
        return;
    }
    handOverAppleAuthorization(pending, flowID, m_refreshCoordinator.generation, result->identityToken, result->authorizationCode,
                               result->displayName);
}

// Deletion proves the Apple sign-in to performAccountDeletion with the authorization code and the
// nonce's hash, bound to the generation and user the purpose recorded. Sign-in and link exchange
// the identity token and raw nonce through exchangeWithFirebase.
QCoro::Task<> AuthenticationService::handOverAppleAuthorization(PendingAppleAuthorization pending, QUuid flowID, QUuid generation,
                                                                QString identityToken, QString authorizationCode,
                                                                std::optional<QString> displayName)
{
    const QPointer<AuthenticationService> self(this);
    // Refers into the by-value pending argument, which lives in the coroutine frame across
    // suspensions.
    const AppleAuthorizationPurpose &purpose = pending.purpose;
    if (purpose.isAccountDeletion()) {
        std::optional<AppleDeletionAuthorization> proof = AppleDeletionAuthorization{authorizationCode, H::sha256Hex(pending.nonce)};
        AuthenticationSessionBinding binding{purpose.sessionGeneration, purpose.expectedUserID};
        co_await performAccountDeletion(std::move(proof), std::move(binding));
        // Only the flow is ended here; the deletion's own outcome is not inspected.
        if (self)
            finishAuthorizationFlow(flowID);
        co_return;
    }
    Result<void, AuthenticationFailure> outcome;
    // If the user changed or lost the ID token while the browser was open, a link fails as
    // accountLinkMismatch without contacting the service.
    if (purpose.kind == AppleAuthorizationPurpose::Kind::link && (!m_user || m_user->id != purpose.expectedUserID || !m_idToken)) {
        outcome = AuthenticationFailure(AuthenticationError::of(AuthenticationError::Kind::accountLinkMismatch));
    } else {
        const bool link = purpose.kind == AppleAuthorizationPurpose::Kind::link;
        ProviderSignIn signIn{appleProviderID, identityToken, std::nullopt, pending.nonce, std::nullopt, displayName, std::nullopt,
                              generation, flowID, link ? std::optional(purpose.expectedUserID) : std::nullopt};
        // Built apart from the co_await: GCC 12 mishandles temporaries inside one.
        auto exchanged = co_await exchangeWithFirebase(std::move(signIn));
        outcome = std::move(exchanged);
        if (!self)
            co_return;
    }
    if (!outcome) {
        // Only the fixed category is logged. The user-facing message is set only if this flow is
        // still current.
        qCCritical(lcAuthentication, "Apple authorization failed: %s", qPrintable(appleFailureCategory(outcome.error())));
        if (m_authorizationFlowCoordinator.isCurrent(flowID)) {
            m_errorMessage = SignInMessages::signInMessage(outcome.error(), textLanguage());
            Q_EMIT stateChanged();
        }
    }
    // Every non-deletion path that still has its service ends the flow here, success included.
    finishAuthorizationFlow(flowID);
}

// --- Time limit ---

void AuthenticationService::scheduleAuthorizationTimeout(QUuid flowID, Clock::Duration limit)
{
    // Only one timeout runs at a time: the previous token is cancelled before the new one is
    // stored, whichever flow it belonged to.
    if (m_authorizationTimeoutTask)
        m_authorizationTimeoutTask->cancel.cancel();
    m_authorizationTimeoutTask = RunningTask{flowID, CancelToken::create()};
    // The returned task is not kept; the stored cancel token is the only way to stop it.
    runAuthorizationTimeout(flowID, limit, m_authorizationTimeoutTask->cancel);
}

// After the limit, a flow is ended only if it is still current and a record is still pending; a
// cancelled sleep does nothing.
QCoro::Task<> AuthenticationService::runAuthorizationTimeout(QUuid flowID, Clock::Duration limit, CancelToken cancel)
{
    const bool elapsed = co_await m_environment.clock->sleep(limit, cancel);
    if (!elapsed || !m_authorizationFlowCoordinator.isCurrent(flowID))
        co_return;
    // Apple is checked first. A deletion timeout shows the generic deletion error; other purposes
    // show the timed-out message.
    if (m_pendingAppleAuthorization) {
        const AppleAuthorizationPurpose purpose = std::exchange(m_pendingAppleAuthorization, std::nullopt)->purpose;
        if (purpose.isAccountDeletion())
            m_accountDeletionErrorMessage = AccountDeletionCopy::text(AccountDeletionCopyKey::serviceError, textLanguage());
        else
            m_errorMessage = text("authSignInTimedOut");
        endAppleAuthorization(flowID);
        co_return;
    }
    // A flow whose redirect already took the record out has nothing pending here and is left to
    // its redeeming coroutine.
    if (m_pendingGoogleAuthorization) {
        m_pendingGoogleAuthorization.reset();
        m_errorMessage = text("authSignInTimedOut");
        finishAuthorizationFlow(flowID);
    }
}

} // namespace lumerant
