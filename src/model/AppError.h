#pragma once

#include <QString>

#include "model/AppLanguage.h"

namespace lumerant {

// The error of generation, backend-service and file work whose text reaches the user. The text is
// made when it is read, so an error kept as a value follows a later change of language.
class AppError
{
public:
    enum class Kind {
        api,
        rateLimited,
        network,
        signInRequired,
        dataConsentRequired,
        appVerificationFailed,
        invalidImage,
        imageTooLarge,
        responseTooLarge,
        invalidResponse,
        outputUnavailable,
        unsafeOutputLocation,
    };

    // The backend answered with an error: HTTP status, its error code and its message.
    static AppError api(int httpStatus, QString serviceCode, QString message);
    // The backend is busy; the request is retried after the delay. The message is not shown.
    static AppError rateLimited(QString message, double delaySeconds);
    // The request failed in transport or its reply could not be decoded.
    static AppError network(QString systemErrorText);
    static AppError signInRequired() { return AppError(Kind::signInRequired); }
    static AppError dataConsentRequired() { return AppError(Kind::dataConsentRequired); }
    static AppError appVerificationFailed() { return AppError(Kind::appVerificationFailed); }
    static AppError invalidImage() { return AppError(Kind::invalidImage); }
    static AppError imageTooLarge() { return AppError(Kind::imageTooLarge); }
    static AppError responseTooLarge() { return AppError(Kind::responseTooLarge); }
    static AppError invalidResponse() { return AppError(Kind::invalidResponse); }
    static AppError outputUnavailable() { return AppError(Kind::outputUnavailable); }
    static AppError unsafeOutputLocation() { return AppError(Kind::unsafeOutputLocation); }

    Kind kind() const { return m_kind; }
    // `api` only; 0 otherwise.
    int httpStatus() const { return m_httpStatus; }
    // `api` only.
    QString serviceCode() const { return m_serviceCode; }
    // The backend message of `api` and `rateLimited`, the system error text of `network`.
    QString message() const { return m_message; }
    // `rateLimited` only.
    double delaySeconds() const { return m_delaySeconds; }

    // The text in the given language; `system` reads as English.
    QString localizedDescription(AppLanguage language) const;
    // The text in the effective interface language at the moment of the call.
    QString errorDescription() const;

private:
    explicit AppError(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    int m_httpStatus = 0;
    QString m_serviceCode;
    QString m_message;
    double m_delaySeconds = 0;
};

// The reason appended to the text of an `api` error, derived from the backend's error code, its
// message and the HTTP status; empty when none applies. Listed codes are matched exactly and win
// over message words, which win over the status.
QString readableAPIReason(int httpStatus, const QString &serviceCode, const QString &message, AppLanguage language);

} // namespace lumerant
