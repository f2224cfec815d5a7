#pragma once

#include <optional>

#include <QString>

#include "model/AppError.h"
#include "service/HttpTransport.h"

namespace lumerant {

// What a backend operation fails with: an AppError, a cancellation, or another error (a file
// that cannot be read, a transport failure, a reply that is no JSON) carried by its description.
// The operations that promise AppError only turn the last two into AppError.network themselves.
class ServiceError
{
public:
    enum class Kind { app, cancelled, other };

    ServiceError(AppError error) : m_kind(Kind::app), m_appError(std::move(error)) {}
    static ServiceError cancelled() { return ServiceError(Kind::cancelled, QStringLiteral("The operation was cancelled.")); }
    static ServiceError other(QString description) { return ServiceError(Kind::other, std::move(description)); }

    Kind kind() const { return m_kind; }
    bool isCancelled() const { return m_kind == Kind::cancelled; }
    // Set for Kind::app.
    const std::optional<AppError> &appError() const { return m_appError; }
    // The AppError itself, or AppError.network with this error's description.
    AppError asAppError() const;
    // The text for the user: the AppError's text in the current language, else the description.
    QString localizedDescription() const;
    // The backend answered with success, and so charged the work, but what it sent was refused.
    bool wasAnswered() const { return m_answered; }
    ServiceError answered() const
    {
        ServiceError copy = *this;
        copy.m_answered = true;
        return copy;
    }

private:
    ServiceError(Kind kind, QString description) : m_kind(kind), m_description(std::move(description)) {}

    Kind m_kind;
    std::optional<AppError> m_appError;
    QString m_description;
    bool m_answered = false;
};

// The backend's error envelope {"error": {"code", "message"}}; "unknown" and "Unknown" stand in
// for a member that is missing or not text, and for a body that is no such envelope.
struct BackendErrorEnvelope
{
    QString code = QStringLiteral("unknown");
    QString message = QStringLiteral("Unknown");

    static BackendErrorEnvelope read(const QByteArray &body);
};

// A 401 whose code says the ID token was rejected: worth one retry with fresh tokens.
bool isRetryableAuthenticationFailure(int httpStatus, const QString &code);

// For callers that check answers themselves: whatever the transport refused (too large,
// redirected elsewhere, not sendable) is an invalid answer; every other failure, cancellation
// included, a network error with its description.
AppError appErrorOfRefusedAnswer(const HttpError &error);

} // namespace lumerant
