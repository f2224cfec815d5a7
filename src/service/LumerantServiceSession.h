#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>

#include "base/CancelToken.h"
#include "base/Result.h"
#include "service/HttpTransport.h"
#include "service/ServiceError.h"

namespace lumerant {

class AppAttestationService;

// The headers of one authorised request, and the ID token that its "Authorization" carries (handed
// back as the rejected token when the backend refuses it).
struct LumerantAuthorizationContext
{
    QMap<QString, QString> headers;
    QString idToken;

    // Sets the headers on the request, replacing values of the same names.
    void applyTo(HttpRequest &request) const;
};

// Holds the signed-in user's ID token and the two token sources, and turns them into the headers
// of one request. The sign-in service fills it: it pushes every new ID token through
// update(idToken), installs its token refresh as the ID-token provider once it is configured, and
// clears the token when the local session ends.
//
// GUI thread only.
class LumerantServiceSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)

public:
    // (force refresh, rejected token) → a valid ID token, none when the provider holds none, or
    // the provider's AppError (signInRequired, network).
    using IdTokenProvider = std::function<QCoro::Task<Result<std::optional<QString>, AppError>>(bool, std::optional<QString>)>;
    // (forcing refresh, the caller's cancel token) → an attestation token; any failure turns into
    // appVerificationFailed unless it is an AppError.
    using AttestationTokenProvider = std::function<QCoro::Task<Result<std::optional<QString>, ServiceError>>(bool, CancelToken)>;

    // The application's attestation tokens come from attestationTokenProvider(); tests script their own.
    explicit LumerantServiceSession(AttestationTokenProvider attestation, QObject *parent = nullptr);

    // Tokens from `service`, which must outlive the session.
    static AttestationTokenProvider attestationTokenProvider(AppAttestationService &service);

    bool isSignedIn() const { return m_isSignedIn; }
    const std::optional<QString> &idToken() const { return m_idToken; }

    // Stores the trimmed token; a blank one signs out. isSignedInChanged is emitted on every call.
    void update(const QString &idToken);
    // The end of the local session: no token, not signed in.
    void clearIdToken();
    void setIdTokenProvider(IdTokenProvider provider);

    // The headers of one request. `refreshingToken` is the ID token the backend rejected, for the
    // one retry; it forces a refresh of both tokens. Cancelling `cancel` also stops the attestation
    // step (its exchanges and pauses).
    QCoro::Task<Result<LumerantAuthorizationContext, ServiceError>> authorizationContext(std::optional<QString> refreshingToken = std::nullopt,
                                                                                         CancelToken cancel = {});

Q_SIGNALS:
    void isSignedInChanged();

private:
    void setSignedIn(bool signedIn);

    bool m_isSignedIn = false;
    std::optional<QString> m_idToken;
    IdTokenProvider m_idTokenProvider;
    AttestationTokenProvider m_attestation;
};

} // namespace lumerant
