#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QUrl>

#include "base/CancelToken.h"
#include "base/Result.h"
#include "service/HttpTransport.h"

namespace lumerant {

struct LumerantAuthorizationContext;

// The proof of a fresh Apple sign-in that deleting an Apple-linked account needs: the code Apple
// returned and the hashed nonce exactly as it was sent to Apple.
struct AppleDeletionAuthorization
{
    QString authorizationCode;
    QString nonce;
    bool operator==(const AppleDeletionAuthorization &) const = default;
};

enum class AccountDeletionAPIError {
    networkUnavailable,
    sessionExpired,
    serviceUnavailable,
    rejected,
    appleReauthorizationRequired,
};

// DELETE v1/account: every outcome is success or one AccountDeletionAPIError.
namespace AccountDeletionEndpoint {

// The reply only carries an error code, so anything bigger is refused rather than read.
constexpr qint64 maximumReplyBytes = 64 * 1024;

HttpRequest request(const QUrl &baseURL, const QMap<QString, QString> &authorizationHeaders,
                    const std::optional<AppleDeletionAuthorization> &appleAuthorization);
Result<void, AccountDeletionAPIError> classify(int statusCode, const QByteArray &data);
QCoro::Task<Result<void, AccountDeletionAPIError>> deleteAccount(std::shared_ptr<HttpTransport> transport, QUrl baseURL,
                                                                 LumerantAuthorizationContext authorizationContext,
                                                                 std::optional<AppleDeletionAuthorization> appleAuthorization,
                                                                 CancelToken cancel = {});

} // namespace AccountDeletionEndpoint

} // namespace lumerant
