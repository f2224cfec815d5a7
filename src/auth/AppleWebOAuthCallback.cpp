/*
 * Recognises the sign-in callback URL and parses it strictly. The route check covers scheme, host
 * and path. The parser then reads the fragment as percent-encoded form items and accepts only two
 * shapes, each matched to the expected state: a token with a code, or a user cancellation. Any
 * deviation, from a query to a repeated or over-long item, gives none.
 */
#include "auth/AppleWebOAuthCallback.h"

#include <algorithm>
#include <map>

#include <QStringDecoder>

#include "auth/AuthenticationHelpers.h"

namespace lumerant {

namespace {

// Limit on the encoded fragment's length in UTF-16 units, checked before any decoding.
constexpr qsizetype longestFragment = 8192;
const QString cancelledError = QStringLiteral("user_cancelled_authorize");

using Items = std::map<QString, std::optional<QString>>;

bool isBetween(const QString &text, qsizetype shortest, qsizetype longest)
{
    const qsizetype count = AuthenticationHelpers::characterCount(text);
    return count >= shortest && count <= longest;
}

bool allScalars(const QString &text, auto predicate)
{
    const QList<uint> scalars = text.toUcs4();
    return std::all_of(scalars.cbegin(), scalars.cend(), [&](uint scalar) { return predicate(char32_t(scalar)); });
}

bool isURLSafe(const QString &text)
{
    return allScalars(text, [](char32_t c) {
        return AuthenticationHelpers::isAlphanumeric(c) || c == U'-' || c == U'.' || c == U'_' || c == U'~';
    });
}

// Checks shape only: three non-empty dot-separated pieces made of alphanumerics, "-" and "_".
// Nothing is decoded or verified, and padding "=" is refused.
bool isJWT(const QString &text)
{
    const QStringList pieces = text.split(QLatin1Char('.'));
    return pieces.size() == 3 && std::all_of(pieces.cbegin(), pieces.cend(), [](const QString &piece) {
        return !piece.isEmpty()
            && allScalars(piece, [](char32_t c) { return AuthenticationHelpers::isAlphanumeric(c) || c == U'-' || c == U'_'; });
    });
}

std::optional<QString> validatedDisplayName(const QString &text)
{
    const std::optional<QString> folded = AuthenticationHelpers::foldedDisplayName(text);
    if (!folded || folded->isEmpty() || AuthenticationHelpers::characterCount(*folded) > AuthenticationHelpers::longestDisplayName)
        return std::nullopt;
    return folded;
}

// Percent-decoding that refuses what a strict URL parser refuses: a "%" without two hex digits,
// or bytes that are not UTF-8.
std::optional<QString> percentDecoded(const QString &text)
{
    const QByteArray raw = text.toUtf8();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%')
            continue;
        // Example: in "a%4", i is 1 and i + 2 is 3, which is not below the size of 3, so it is
        // refused; "%41" passes.
        if (i + 2 >= raw.size() || !isxdigit(uchar(raw[i + 1])) || !isxdigit(uchar(raw[i + 2])))
            return std::nullopt;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8(QByteArray::fromPercentEncoding(raw));
    // The stateless decoder flags decoded bytes that are not UTF-8, such as a lone %FF.
    if (utf8.hasError())
        return std::nullopt;
    return decoded;
}

// The fragment's form items; none when one is malformed, empty-named or repeated.
std::optional<Items> formItems(QString fragment)
{
    // "+" becomes a space, so a literal plus must arrive as %2B.
    fragment.replace(QLatin1Char('+'), QStringLiteral("%20"));
    Items items;
    // Split keeps empty pieces, so "a=1&&b=2" or a trailing "&" gives an empty name and rejects
    // the fragment.
    for (const QString &piece : fragment.split(QLatin1Char('&'))) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        const auto name = percentDecoded(equals < 0 ? piece : piece.left(equals));
        std::optional<QString> value;
        // A piece without "=" has no value, which differs from "name=" with an empty one. Only the
        // first "=" splits, so any later ones stay in the value.
        if (equals >= 0) {
            value = percentDecoded(piece.mid(equals + 1));
            if (!value)
                return std::nullopt;
        }
        if (!name || name->isEmpty() || !items.emplace(*name, value).second)
            return std::nullopt;
    }
    return items;
}

bool hasShape(const QUrl &url, const QString &callbackScheme)
{
    // Scheme and host compare case-insensitively and the path exactly. Port -1 means no port was
    // given, and an empty scheme never matches.
    return !url.scheme().isEmpty() && url.scheme().toLower() == callbackScheme.toLower()
        && url.host().toLower() == QLatin1String("oauth") && url.path() == QLatin1String("/apple")
        && url.userName().isEmpty() && url.password().isEmpty() && url.port() == -1;
}

// Gives none both for a missing name and for a name given without "=".
std::optional<QString> valueOf(const Items &items, const QString &name)
{
    const auto found = items.find(name);
    return found == items.end() ? std::nullopt : found->second;
}

} // namespace

bool AppleWebOAuthRoute::matches(const QUrl &url, const QString &callbackScheme)
{
    return url.isValid() && hasShape(url, callbackScheme);
}

// Reads state without checking the route or the state's length and characters.
std::optional<QString> AppleWebOAuthCallbackParser::state(const QUrl &url)
{
    const QString fragment = url.fragment(QUrl::FullyEncoded);
    if (fragment.isEmpty() || fragment.size() > longestFragment)
        return std::nullopt;
    const std::optional<Items> items = formItems(fragment);
    return items ? valueOf(*items, QStringLiteral("state")) : std::nullopt;
}

std::optional<AppleWebOAuthCallbackResult> AppleWebOAuthCallbackParser::parse(const QUrl &url, const QString &expectedState,
                                                                             const QString &callbackScheme)
{
    if (!AppleWebOAuthRoute::matches(url, callbackScheme) || url.hasQuery() || !url.hasFragment())
        return std::nullopt;
    const QString fragment = url.fragment(QUrl::FullyEncoded);
    if (fragment.isEmpty() || fragment.size() > longestFragment)
        return std::nullopt;
    const std::optional<Items> items = formItems(fragment);
    static const QStringList allowed{QStringLiteral("id_token"), QStringLiteral("code"), QStringLiteral("display_name"),
                                     QStringLiteral("error"), QStringLiteral("state")};
    // A token callback has three or four items (state, id_token, code and an optional
    // display_name), and a cancellation has exactly two, so counts outside 2–4 fail early.
    if (!items || items->size() < 2 || items->size() > 4
        || std::any_of(items->cbegin(), items->cend(), [](const auto &item) { return !allowed.contains(item.first); }))
        return std::nullopt;

    const auto state = valueOf(*items, QStringLiteral("state"));
    // The expected state itself must also be 32–256 unreserved URL characters, so an empty or
    // short expectation refuses every callback.
    if (!state || *state != expectedState || !isBetween(*state, 32, 256) || !isURLSafe(*state))
        return std::nullopt;

    const auto token = valueOf(*items, QStringLiteral("id_token"));
    if (!token) {
        const auto error = valueOf(*items, QStringLiteral("error"));
        // A cancellation is exactly state plus an error item equal to cancelledError.
        if (items->size() != 2 || items->contains(QStringLiteral("display_name")) || error != cancelledError)
            return std::nullopt;
        return AppleWebOAuthCallbackResult::cancelled();
    }

    const auto code = valueOf(*items, QStringLiteral("code"));
    // The code must be 1–2048 printable ASCII characters, from 0x20 to 0x7E, and an error item
    // alongside a token is refused.
    if (!code || items->contains(QStringLiteral("error")) || !isBetween(*token, 32, 4096) || !isJWT(*token)
        || !isBetween(*code, 1, 2048) || !allScalars(*code, [](char32_t c) { return c >= 0x20 && c <= 0x7E; }))
        return std::nullopt;
    std::optional<QString> displayName;
    // A display name is optional, but one that fails validation refuses the whole callback rather
    // than being dropped.
    if (const auto name = valueOf(*items, QStringLiteral("display_name"))) {
        displayName = validatedDisplayName(*name);
        if (!displayName)
            return std::nullopt;
    }
    return AppleWebOAuthCallbackResult{AppleWebOAuthCallbackResult::Kind::identityToken, *token, *code, displayName};
}

} // namespace lumerant
