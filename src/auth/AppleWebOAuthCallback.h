#pragma once

#include <optional>

#include <QString>
#include <QUrl>

namespace lumerant {

// What the Apple callback said: an authorisation, or that the user declined.
struct AppleWebOAuthCallbackResult
{
    enum class Kind { identityToken, cancelled };

    Kind kind = Kind::cancelled;
    QString identityToken;
    QString authorizationCode;
    std::optional<QString> displayName;

    static AppleWebOAuthCallbackResult cancelled() { return {}; }
    bool operator==(const AppleWebOAuthCallbackResult &) const = default;
};

// Whether an incoming URL is addressed to the Apple sign-in at all (scheme, host "oauth", path
// "/apple", no user, password or port); the query and fragment are the parser's business.
namespace AppleWebOAuthRoute {
bool matches(const QUrl &url, const QString &callbackScheme);
}

// The strict reading of the callback the backend forwards: anything but the exact accepted shapes
// is refused as one value, with nothing of the URL kept.
namespace AppleWebOAuthCallbackParser {

// None is the one rejection, whatever its cause.
std::optional<AppleWebOAuthCallbackResult> parse(const QUrl &url, const QString &expectedState, const QString &callbackScheme);
// The "state" the callback's fragment carries; none when the fragment is malformed or has none.
std::optional<QString> state(const QUrl &url);

} // namespace AppleWebOAuthCallbackParser

} // namespace lumerant
