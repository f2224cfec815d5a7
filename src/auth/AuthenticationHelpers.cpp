/*
 * Holds small pure helpers for sign-in: random URL-safe strings, SHA-256 encodings, a sorted
 * percent-encoded form body, claim reading from a token payload, and display-name cleaning. Claims
 * are read without any signature check. Names are screened first in UTF-16 for lone surrogates,
 * then by scalar category, then normalized and cut to a grapheme limit.
 */
#include "auth/AuthenticationHelpers.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>

namespace lumerant {

namespace {

// Holds 66 characters, all unreserved in URLs, so generated state, nonces and verifiers need no
// escaping.
constexpr QStringView urlSafeAlphabet = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-._~";

// isAlphanumeric admits any Unicode letter, mark or number, so a character such as é is kept as it
// is rather than percent-encoded.
bool isUnreservedScalar(char32_t scalar)
{
    return AuthenticationHelpers::isAlphanumeric(scalar) || scalar == U'-' || scalar == U'.' || scalar == U'_'
        || scalar == U'~';
}

// Every other scalar becomes its UTF-8 bytes as upper-case %XX: a space gives %20 and '&' gives
// %26.
QString percentEncoded(const QString &text)
{
    QString encoded;
    for (char32_t scalar : text.toUcs4()) {
        const QString character = QString::fromUcs4(&scalar, 1);
        if (isUnreservedScalar(scalar)) {
            encoded += character;
            continue;
        }
        for (char byte : character.toUtf8())
            encoded += QStringLiteral("%%1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
    }
    return encoded;
}

// Reads the middle segment of a three-part token. Base64url is mapped to standard base64 and
// padded to a multiple of four, so a 22-character payload gets two '='. SkipEmptyParts makes a
// token with an empty segment fail the count.
std::optional<QJsonObject> tokenClaims(const QString &token)
{
    const QStringList pieces = token.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        return std::nullopt;
    QString payload = pieces[1];
    payload.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    while (payload.size() % 4 != 0)
        payload += QLatin1Char('=');
    const auto decoded = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// Control, format and surrogate code points make a name unusable.
bool isRefusedInName(char32_t scalar)
{
    const QChar::Category category = QChar::category(scalar);
    return category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Other_Surrogate;
}

// toUcs4() turns a lone surrogate into U+FFFD, so look for those in the UTF-16 form.
bool hasLoneSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (unit.isSurrogate())
            return true;
    }
    return false;
}

} // namespace

bool AuthenticationHelpers::isAlphanumeric(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// Each character is drawn independently from the alphabet using the given source; a negative
// length gives an empty string.
QString AuthenticationHelpers::randomURLSafeString(int length, Random &random)
{
    QString text;
    text.reserve(std::max(length, 0));
    for (int i = 0; i < length; ++i)
        text += urlSafeAlphabet.at(random.integerBetween(0, urlSafeAlphabet.size() - 1));
    return text;
}

// Returns the unpadded base64url of the 32-byte digest, always 43 characters, the form an S256
// challenge takes.
QString AuthenticationHelpers::sha256Base64URL(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Returns the digest as 64 lower-case hex characters.
QString AuthenticationHelpers::sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Fields are stable-sorted by name, so repeated names keep their order: redirect_uri then code
// become code=…&redirect_uri=….
QString AuthenticationHelpers::formString(QList<std::pair<QString, QString>> pairs)
{
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList fields;
    for (const auto &[name, value] : pairs)
        fields.append(percentEncoded(name) + QLatin1Char('=') + percentEncoded(value));
    return fields.join(QLatin1Char('&'));
}

// Returns null when the token does not decode, or the claim is absent or not a string.
std::optional<QString> AuthenticationHelpers::jwtStringClaim(const QString &name, const QString &token)
{
    const auto claims = tokenClaims(token);
    if (!claims)
        return std::nullopt;
    const QJsonValue value = claims->value(name);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// True only when role is exactly the string "employee" and quotaExempt is boolean true; the string
// "true" does not count.
bool AuthenticationHelpers::hasEmployeeClaims(const QString &token)
{
    const auto claims = tokenClaims(token);
    if (!claims)
        return false;
    const QJsonValue role = claims->value(QStringLiteral("role"));
    const QJsonValue exempt = claims->value(QStringLiteral("quotaExempt"));
    return role.isString() && role.toString() == QLatin1String("employee") && exempt.isBool() && exempt.toBool();
}

// Counts grapheme clusters, so a letter with a combining accent counts once. An empty string gives
// 0, because toNextBoundary returns -1 at once.
qsizetype AuthenticationHelpers::characterCount(const QString &text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (graphemes.toNextBoundary() >= 0)
        ++count;
    return count;
}

// Refuses the whole name when it holds a lone surrogate or a control, format or surrogate scalar;
// format characters include zero-width joiners. Otherwise it normalizes to NFC, trims the ends and
// collapses inner whitespace runs to one space.
std::optional<QString> AuthenticationHelpers::foldedDisplayName(const QString &name)
{
    if (hasLoneSurrogate(name))
        return std::nullopt;
    const QList<uint> scalars = name.toUcs4();
    if (std::any_of(scalars.cbegin(), scalars.cend(), [](uint scalar) { return isRefusedInName(scalar); }))
        return std::nullopt;
    return name.normalized(QString::NormalizationForm_C).simplified();
}

// Cleans the name and treats an empty result as absent. It then keeps at most longestDisplayName
// graphemes, returning the whole name when the end comes first. With a limit of 3, "abcd" becomes
// "abc" while "abc" is returned whole.
std::optional<QString> AuthenticationHelpers::safeProfileDisplayName(const std::optional<QString> &name)
{
    if (!name)
        return std::nullopt;
    const std::optional<QString> folded = foldedDisplayName(*name);
    if (!folded || folded->isEmpty())
        return std::nullopt;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, *folded);
    qsizetype kept = 0;
    for (qsizetype count = 0; count < AuthenticationHelpers::longestDisplayName; ++count) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            return folded;
        kept = next;
    }
    return folded->left(kept);
}

} // namespace lumerant
