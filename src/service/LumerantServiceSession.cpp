/*
 * Turns an ID token and an attestation token into the headers of one authorised request.
 * authorizationContext passes a guarded session pointer, copies of both providers, the rejected
 * token and the cancel token to makeContext. That coroutine asks the ID-token provider first and
 * falls back to the stored token, then asks for an attestation token. A rejected token forces both
 * to refresh. update and clearIdToken keep the stored token and the signed-in flag in step.
 */
#include "service/LumerantServiceSession.h"

#include <QPointer>

#include "service/AppAttestationService.h"
#include "service/LumerantServiceConfiguration.h"

namespace lumerant {

namespace {

QCoro::Task<Result<LumerantAuthorizationContext, ServiceError>> makeContext(QPointer<LumerantServiceSession> self,
    LumerantServiceSession::IdTokenProvider idTokenProvider, LumerantServiceSession::AttestationTokenProvider attestation,
    std::optional<QString> refreshingToken, CancelToken cancel)
{
    // Only the retry after a rejection passes a token, so its presence alone decides the forced
    // refresh.
    const bool forceRefresh = refreshingToken.has_value();
    std::optional<QString> idToken;
    if (idTokenProvider) {
        auto provided = co_await idTokenProvider(forceRefresh, refreshingToken);
        if (!provided)
            co_return ServiceError(provided.error());
        idToken = provided.value();
    }
    // With no provider, or a provider holding no token, the token stored by update() is used. The
    // QPointer yields nothing if the session was destroyed while this coroutine was suspended.
    if (!idToken)
        idToken = self ? self->idToken() : std::nullopt;
    if (!idToken || idToken->isEmpty())
        co_return ServiceError(AppError::signInRequired());

    auto attested = co_await attestation(forceRefresh, cancel);
    // An attestation failure that carries an AppError passes through as is; any other failure
    // becomes appVerificationFailed.
    if (!attested) {
        if (const auto &appError = attested.error().appError())
            co_return ServiceError(*appError);
        co_return ServiceError(AppError::appVerificationFailed());
    }
    // A missing or blank attestation token is treated as failed verification as well.
    const QString attestationToken = attested.value().value_or(QString()).trimmed();
    if (attestationToken.isEmpty())
        co_return ServiceError(AppError::appVerificationFailed());

    LumerantAuthorizationContext context;
    context.idToken = *idToken;
    context.headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *idToken);
    context.headers.insert(QStringLiteral("X-Firebase-AppCheck"), attestationToken);
    context.headers.insert(QStringLiteral("X-KOVRA-Client-Version"), LumerantClientVersion::marketingVersion());
    co_return context;
}

} // namespace

void LumerantAuthorizationContext::applyTo(HttpRequest &request) const
{
    // Keys are sent as Latin-1 bytes and values as UTF-8.
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setHeader(it.key().toLatin1(), it.value().toUtf8());
}

LumerantServiceSession::LumerantServiceSession(AttestationTokenProvider attestation, QObject *parent)
    : QObject(parent)
    , m_attestation(std::move(attestation))
{
}

LumerantServiceSession::AttestationTokenProvider LumerantServiceSession::attestationTokenProvider(AppAttestationService &service)
{
    AppAttestationService *source = &service;
    // The lambda holds a raw pointer, so the service must outlive every call of the provider. A
    // failure is passed on with the service's description text.
    return [source](bool forcingRefresh, CancelToken cancel) -> QCoro::Task<Result<std::optional<QString>, ServiceError>> {
        auto token = co_await source->token(forcingRefresh, cancel);
        if (!token)
            co_return ServiceError::other(token.error().description());
        co_return std::optional<QString>(token.value());
    };
}

void LumerantServiceSession::update(const QString &idToken)
{
    const QString trimmed = idToken.trimmed();
    if (trimmed.isEmpty())
        m_idToken.reset();
    else
        m_idToken = trimmed;
    // Emits on every call, even when the signed-in state did not change.
    setSignedIn(m_idToken.has_value());
}

void LumerantServiceSession::clearIdToken()
{
    m_idToken.reset();
    setSignedIn(false);
}

void LumerantServiceSession::setIdTokenProvider(IdTokenProvider provider)
{
    m_idTokenProvider = std::move(provider);
}

void LumerantServiceSession::setSignedIn(bool signedIn)
{
    m_isSignedIn = signedIn;
    Q_EMIT isSignedInChanged();
}

QCoro::Task<Result<LumerantAuthorizationContext, ServiceError>> LumerantServiceSession::authorizationContext(std::optional<QString> refreshingToken,
                                                                                                       CancelToken cancel)
{
    // The providers are copied into the coroutine now, so replacing the ID-token provider later
    // does not affect a request already under way.
    return makeContext(QPointer(this), m_idTokenProvider, m_attestation, std::move(refreshingToken), std::move(cancel));
}

} // namespace lumerant
