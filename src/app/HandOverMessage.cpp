/*
 * Builds, encodes and strictly parses the one-line JSON that a second copy sends to the running
 * one. fromArguments is lenient: it drops arguments that are not absolute URLs, keeps at most
 * maximumUrls of them, and leaves an unacceptable token empty. parse is strict: an unknown key, a
 * wrong type, a bad URL or a bad token rejects the whole line. Both sides share absoluteUrl and
 * isAcceptableToken, so the sender and the receiver apply the same rules.
 */
#include "app/HandOverMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "base/Json.h"

namespace lumerant {
namespace {

const QString kindKey = QStringLiteral("kind");
const QString urlsKey = QStringLiteral("urls");
const QString tokenKey = QStringLiteral("activationToken");
const QString reopenKind = QStringLiteral("reopen");
const QString openKind = QStringLiteral("open");

// A raw "#" inside the fragment would travel as "%23" and come back as another URL.
std::optional<QUrl> absoluteUrl(const QString &text)
{
    // Two or more '#' marks reject the text outright; for example, "x:a#b#c" fails here.
    if (text.count(u'#') > 1)
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    // A one-letter scheme is refused, so a drive path such as "C:/x" does not count as a URL.
    if (!url.isValid() || url.isRelative() || url.scheme().size() < 2)
        return std::nullopt;
    return url;
}

} // namespace

HandOverMessage HandOverMessage::fromArguments(const QStringList &arguments, const QString &activationToken)
{
    HandOverMessage message;
    // mid(1) skips the program name.
    for (const QString &argument : arguments.mid(1)) {
        // URLs past the cap are dropped silently instead of failing the message.
        if (const auto url = absoluteUrl(argument); url && message.urls.size() < maximumUrls)
            message.urls.append(*url);
    }
    // With no usable URL, the message is a reopen.
    message.kind = message.urls.isEmpty() ? Kind::reopen : Kind::open;
    if (isAcceptableToken(activationToken))
        message.activationToken = activationToken;
    return message;
}

QByteArray HandOverMessage::encode() const
{
    QJsonObject object{{kindKey, kind == Kind::open ? openKind : reopenKind}};
    if (kind == Kind::open) {
        QJsonArray list;
        for (const QUrl &url : urls)
            list.append(url.toString(QUrl::FullyEncoded));
        object.insert(urlsKey, list);
    }
    if (!activationToken.isEmpty())
        object.insert(tokenKey, activationToken);
    // Compact JSON escapes any newline inside strings, so the appended '\n' is the only one and
    // marks the end of the line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<HandOverMessage> HandOverMessage::parse(const QByteArray &line)
{
    // The size cap and the newline check run before any JSON parsing.
    if (line.size() > maximumBytes || line.contains('\n'))
        return std::nullopt;
    const auto parsed = parseJsonDocument(line);
    if (!parsed || !parsed.value().isObject())
        return std::nullopt;
    const QJsonObject object = parsed.value().toObject();
    static const QSet<QString> knownKeys{kindKey, urlsKey, tokenKey};
    for (const QString &key : object.keys()) {
        if (!knownKeys.contains(key))
            return std::nullopt;
    }

    HandOverMessage message;
    const QJsonValue kind = object.value(kindKey);
    // A reopen carrying a urls key, even an empty array, is refused, as is an open whose urls is
    // missing or not an array.
    if (kind == reopenKind && !object.contains(urlsKey)) {
        message.kind = Kind::reopen;
    } else if (kind == openKind && object.value(urlsKey).isArray()) {
        message.kind = Kind::open;
        const QJsonArray list = object.value(urlsKey).toArray();
        // An open needs from 1 to maximumUrls entries; unlike in fromArguments, the excess is an
        // error here.
        if (list.isEmpty() || list.size() > maximumUrls)
            return std::nullopt;
        for (const QJsonValue &entry : list) {
            // A non-string entry, or one that fails absoluteUrl, rejects the whole message.
            const auto url = entry.isString() ? absoluteUrl(entry.toString()) : std::nullopt;
            if (!url)
                return std::nullopt;
            message.urls.append(*url);
        }
    } else {
        return std::nullopt;
    }

    // The token is optional, but when present it must pass the same check the sender applies.
    if (object.contains(tokenKey)) {
        const QJsonValue token = object.value(tokenKey);
        if (!token.isString() || !isAcceptableToken(token.toString()))
            return std::nullopt;
        message.activationToken = token.toString();
    }
    return message;
}

bool HandOverMessage::isAcceptableToken(const QString &token)
{
    if (token.isEmpty() || token.size() > maximumTokenLength)
        return false;
    // Every character must lie between 0x21 and 0x7E, so spaces, control characters and non-ASCII
    // text fail.
    return std::all_of(token.cbegin(), token.cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

} // namespace lumerant
