/*
 * Maps service-layer and transport errors onto AppError, and reads the backend's JSON error
 * envelope from reply bodies.
 */
#include "service/ServiceError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace lumerant {

// A wrapped AppError takes precedence; otherwise the plain description becomes a network error.
AppError ServiceError::asAppError() const
{
    if (m_appError)
        return *m_appError;
    return AppError::network(m_description);
}

QString ServiceError::localizedDescription() const
{
    if (m_appError)
        return m_appError->errorDescription();
    return m_description;
}

// Reading never fails. A body that is not JSON, has no "error" object, or has a non-string code or
// message leaves those fields at their defaults; for example {"error":{"code":7}} yields an empty
// code.
BackendErrorEnvelope BackendErrorEnvelope::read(const QByteArray &body)
{
    BackendErrorEnvelope envelope;
    const QJsonValue error = QJsonDocument::fromJson(body).object().value(QStringLiteral("error"));
    const QJsonObject object = error.toObject();
    if (object.value(QStringLiteral("code")).isString())
        envelope.code = object.value(QStringLiteral("code")).toString();
    if (object.value(QStringLiteral("message")).isString())
        envelope.message = object.value(QStringLiteral("message")).toString();
    return envelope;
}

// Only a 401 with one of these three codes qualifies; a 403, or a 401 with any other code, is
// final.
bool isRetryableAuthenticationFailure(int httpStatus, const QString &code)
{
    static const QStringList codes{QStringLiteral("authentication_required"), QStringLiteral("invalid_authentication"),
                                   QStringLiteral("authentication_expired")};
    return httpStatus == 401 && codes.contains(code);
}

AppError appErrorOfRefusedAnswer(const HttpError &error)
{
    // An answer that arrived but was refused (too large, an unfollowed redirect, an invalid
    // request) becomes invalidResponse. Cancellation, timeouts and transport failures become a
    // network error carrying the HTTP error's description.
    switch (error.kind) {
    case HttpError::Kind::bodyTooLarge:
    case HttpError::Kind::redirectRefused:
    case HttpError::Kind::invalidRequest:
        return AppError::invalidResponse();
    case HttpError::Kind::cancelled:
    case HttpError::Kind::timedOut:
    case HttpError::Kind::transport:
        break;
    }
    return AppError::network(error.description());
}

} // namespace lumerant
