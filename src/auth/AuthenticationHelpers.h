#pragma once

#include <optional>
#include <utility>

#include <QList>
#include <QString>

#include "base/Random.h"

namespace lumerant {

// Stateless helpers of the sign-in flows; safe on any thread.
namespace AuthenticationHelpers {

// Letters, marks and numbers of every script (Unicode categories L, M and N).
bool isAlphanumeric(char32_t scalar);

// Characters drawn uniformly from A-Z, a-z, 0-9 and "-._~" with the system's secure generator.
QString randomURLSafeString(int length, Random &random = Random::system());
// Unpadded base64url of the SHA-256 of the UTF-8 text (a PKCE challenge).
QString sha256Base64URL(const QString &text);
// Lower-case hexadecimal SHA-256 of the UTF-8 text.
QString sha256Hex(const QString &text);
// An x-www-form-urlencoded body, pairs sorted by name; everything but letters, marks, digits and
// "-._~" is percent-encoded (a space as %20).
QString formString(QList<std::pair<QString, QString>> pairs);

// Claims of an ID token's payload, read without checking its signature: for display and the
// staff badge only, never to decide who someone is.
std::optional<QString> jwtStringClaim(const QString &name, const QString &token);
// "role" is "employee" and "quotaExempt" is JSON true.
bool hasEmployeeClaims(const QString &token);

// The most user-perceived characters a display name keeps.
inline constexpr qsizetype longestDisplayName = 256;
// User-perceived characters (extended grapheme clusters).
qsizetype characterCount(const QString &text);
// The name in composed form with its white space folded to single spaces, or none when it holds a
// control, format or lone surrogate character.
std::optional<QString> foldedDisplayName(const QString &name);
// A display name from outside, or none: a name holding control or format characters is refused,
// not repaired; white space is folded; at most longestDisplayName characters are kept.
std::optional<QString> safeProfileDisplayName(const std::optional<QString> &name);

} // namespace AuthenticationHelpers

} // namespace lumerant
