/*
 * Holds the small helpers that transports share: header lookup and replacement, the same-origin
 * test for HTTPS, readable error texts, and checks on a request before it is sent. refusal()
 * applies its checks in order and reports only the first one that fails.
 */
#include "service/HttpTransport.h"

namespace lumerant {

std::optional<QByteArray> headerValue(const HttpHeaders &headers, QByteArrayView name)
{
    // A linear scan; with duplicate names, the first entry wins.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

void setHeader(HttpHeaders &headers, const QByteArray &name, const QByteArray &value)
{
    // A replaced header moves to the end of the list, and the name's new spelling is kept.
    headers.removeIf([&](const auto &entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

bool isSameHttpsOrigin(const QUrl &url, const QUrl &origin)
{
    constexpr int httpsPort = 443;
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()
        && url.host().compare(origin.host(), Qt::CaseInsensitive) == 0 && url.port(httpsPort) == origin.port(httpsPort);
}

QString HttpError::description() const
{
    switch (kind) {
    case Kind::invalidRequest:
        return QStringLiteral("The request is invalid: %1").arg(message);
    case Kind::cancelled:
        return QStringLiteral("The operation was cancelled.");
    case Kind::timedOut:
        return QStringLiteral("The request timed out.");
    case Kind::bodyTooLarge:
        return QStringLiteral("The response is too large.");
    case Kind::redirectRefused:
        return QStringLiteral("The server redirected the request to another address.");
    case Kind::transport:
        return message.isEmpty() ? QStringLiteral("The network connection failed.") : message;
    }
    // This is reached only by a value outside the listed kinds.
    return message;
}

namespace {

bool hasForbiddenByte(QByteArrayView text)
{
    for (const char c : text) {
        // A CR or LF in a value would end the header line early, and a NUL would cut it short.
        if (c == '\r' || c == '\n' || c == '\0')
            return true;
    }
    return false;
}

bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        // These characters are the token set of HTTP; spaces, colons and any non-ASCII byte are
        // rejected.
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_' || c == '.' || c == '!' || c == '#' || c == '$' || c == '%' || c == '&' || c == '\''
            || c == '*' || c == '+' || c == '^' || c == '`' || c == '|' || c == '~';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace

std::optional<HttpError> HttpTransport::refusal(const HttpRequest &request)
{
    const auto invalid = [](QString message) { return HttpError{HttpError::Kind::invalidRequest, std::move(message)}; };
    // The URL is checked before the method and the headers, so a bad URL is the one reported.
    if (!request.url.isValid() || request.url.scheme() != QLatin1String("https") || request.url.host().isEmpty())
        return invalid(QStringLiteral("only https URLs with a host are sent"));
    if (!isToken(request.method))
        return invalid(QStringLiteral("the method is not a token"));
    for (const auto &[name, value] : request.headers) {
        if (!isToken(name) || hasForbiddenByte(value))
            return invalid(QStringLiteral("the header \"%1\" is malformed").arg(QString::fromLatin1(name.left(64))));
    }
    return std::nullopt;
}

} // namespace lumerant
