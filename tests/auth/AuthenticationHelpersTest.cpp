/*
 * Table-driven checks of the authentication helper functions and of how authentication failures
 * are classified. Each row carries a name that is streamed into its failure message. The tests
 * cover random URL-safe text, SHA-256 digests in base64url and hex, form encoding, reading claims
 * from an unsigned token, cleaning profile display names, and which failures count as transient or
 * as needing a fresh sign-in.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "auth/AuthenticationHelpers.h"
#include "auth/AuthenticationError.h"

using namespace lumerant;
namespace H = AuthenticationHelpers;

namespace {

QString token(const QByteArray &payload)
{
    // Builds a three-part token from a fixed header, the payload as unpadded base64url, and a
    // literal signature. The staff row below passes with this signature, so claims are read
    // without checking it.
    return QStringLiteral("eyJhbGciOiJub25lIn0.%1.signature")
        .arg(QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
}

} // namespace

TEST(AuthenticationHelpers, RandomTextAndDigests)
{
    // A length of 0 gives an empty string. A seeded generator gives a repeatable 64-character
    // result made only of unreserved characters, and two unseeded calls differ.
    EXPECT_EQ(H::randomURLSafeString(0), QString());
    SeededRandom random(7);
    const QString text = H::randomURLSafeString(64, random);
    EXPECT_EQ(text.size(), 64);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9._~-]{64}$")).match(text).hasMatch()) << text.toStdString();
    EXPECT_NE(H::randomURLSafeString(64), H::randomURLSafeString(64));

    // RFC 7636, appendix B.
    EXPECT_EQ(H::sha256Base64URL(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    EXPECT_EQ(H::sha256Hex(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(AuthenticationHelpers, FormEncoding)
{
    // The input lists redirect_uri first but the output starts with grant_type, so the pairs come
    // out sorted by key. ':' and '/' in values are escaped.
    EXPECT_EQ(H::formString({{QStringLiteral("redirect_uri"), QStringLiteral("com.app:/oauth-redirect.x")},
                             {QStringLiteral("grant_type"), QStringLiteral("authorization_code")}}),
              QStringLiteral("grant_type=authorization_code&redirect_uri=com.app%3A%2Foauth-redirect.x"));
    // A space becomes %20, not '+'. '+', '&' and '=' are escaped, while '~' and the non-ASCII 'é'
    // pass through unchanged.
    EXPECT_EQ(H::formString({{QStringLiteral("a"), QStringLiteral("x y+z&=é~")}}), QStringLiteral("a=x%20y%2Bz%26%3Dé~"));
    EXPECT_EQ(H::formString({}), QString());
}

TEST(AuthenticationHelpers, EmployeeClaims)
{
    struct Row
    {
        const char *name;
        QString token;
        bool staff;
    };
    // Only a role of exactly "employee" with quotaExempt as the JSON boolean true counts as staff.
    // A string "true", a capitalised role, two or four dot-separated parts, or a payload that is
    // not an object all give false.
    const Row rows[] = {
        {"staff", token(R"({"role":"employee","quotaExempt":true})"), true},
        {"not exempt", token(R"({"role":"employee","quotaExempt":false})"), false},
        {"exempt as text", token(R"({"role":"employee","quotaExempt":"true"})"), false},
        {"exempt missing", token(R"({"role":"employee"})"), false},
        {"role in capitals", token(R"({"role":"Employee","quotaExempt":true})"), false},
        {"two pieces", QStringLiteral("a.") + token(R"({"role":"employee","quotaExempt":true})").section(u'.', 1, 1), false},
        {"four pieces", token(R"({"role":"employee","quotaExempt":true})") + QStringLiteral(".x"), false},
        {"payload not an object", token("[1]"), false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(H::hasEmployeeClaims(row.token), row.staff) << row.name;

    // A payload one byte past a multiple of three needs "==" after its base64url text.
    const QByteArray padded = R"({"picture":"pp"})";
    // The payload is 16 bytes and 16 mod 3 is 1. Since token strips the '=' padding, the claim
    // reader must decode unpadded text. A claim that is not a string reads as nullopt.
    ASSERT_EQ(padded.size() % 3, 1);
    EXPECT_EQ(H::jwtStringClaim(QStringLiteral("picture"), token(padded)), QStringLiteral("pp"));
    EXPECT_EQ(H::jwtStringClaim(QStringLiteral("picture"), token(R"({"picture":5})")), std::nullopt);
}

TEST(AuthenticationHelpers, DisplayNameCleaning)
{
    struct Row
    {
        std::optional<QString> input;
        std::optional<QString> expected;
    };
    // Runs of spaces collapse and the ends are trimmed. A tab, a newline, a zero-width joiner or a
    // lone surrogate rejects the whole name, as does an all-blank one. An 'e' plus a combining
    // accent composes to one 'é', and 300 characters are cut to 256.
    const Row rows[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("  Ada   Lovelace "), QStringLiteral("Ada Lovelace")},
        {QStringLiteral("Ada\tLovelace"), std::nullopt},
        {QStringLiteral("Ada\nLovelace"), std::nullopt},
        {QStringLiteral("A\u200Db"), std::nullopt},
        {QString(QChar(0xD800)) + QStringLiteral("x"), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("e\u0301"), QStringLiteral("\u00e9")},
        {QString(300, u'x'), QString(256, u'x')},
    };
    for (const Row &row : rows)
        EXPECT_EQ(H::safeProfileDisplayName(row.input), row.expected) << row.input.value_or(QStringLiteral("<none>")).toStdString();
    // 256 user-perceived characters, not UTF-16 units: each flag is four units.
    QString flags;
    // Each flag is two regional indicators, four UTF-16 units but one perceived character. Cutting
    // 300 flags to 256 leaves 256 × 4 = 1024 units.
    for (int i = 0; i < 300; ++i)
        flags += QStringLiteral("\U0001F1EF\U0001F1F5");
    EXPECT_EQ(H::safeProfileDisplayName(flags)->size(), 256 * 4);
}

TEST(AuthenticationFailureClassifier, Transience)
{
    using E = AuthenticationError;
    struct Row
    {
        const char *name;
        AuthenticationFailure failure;
        bool transient;
    };
    // Statuses 408, 429 and 500 to 599 are transient, while 600 and 401 are not. Service messages
    // match regardless of case and with trailing text. An invalid response, a decoding failure, a
    // transport error and a time-out are transient; a request refused before sending is not.
    const Row rows[] = {
        {"408", E::httpFailure(408), true},
        {"429", E::httpFailure(429), true},
        {"500", E::httpFailure(500), true},
        {"599", E::httpFailure(599), true},
        {"600", E::httpFailure(600), false},
        {"401", E::httpFailure(401), false},
        {"internal error with more text", E::serviceRejected(QStringLiteral("INTERNAL_ERROR : backend")), true},
        {"service unavailable in lower case", E::serviceRejected(QStringLiteral("service_unavailable")), true},
        {"invalid refresh token", E::serviceRejected(QStringLiteral("INVALID_REFRESH_TOKEN")), false},
        {"invalid response", E::of(E::Kind::invalidResponse), true},
        {"invalid authorisation URL", E::of(E::Kind::invalidAuthorizationURL), false},
        {"account link mismatch", E::of(E::Kind::accountLinkMismatch), false},
        {"cancelled", AuthenticationFailure::cancelled(), false},
        {"decoding", AuthenticationFailure::decoding(), true},
        {"connection", AuthenticationFailure::network(HttpError::Kind::transport), true},
        {"time-out", AuthenticationFailure::network(HttpError::Kind::timedOut), true},
        {"refused before sending", AuthenticationFailure::network(HttpError::Kind::invalidRequest), false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(AuthenticationFailureClassifier::isTransient(row.failure), row.transient) << row.name;

    // A fresh sign-in is needed for USER_NOT_FOUND, token_expired and a missing refresh token. It
    // is not needed for INVALID_ID_TOKEN or a bare 401.
    EXPECT_TRUE(E::serviceRejected(QStringLiteral("USER_NOT_FOUND")).requiresReauthentication());
    EXPECT_TRUE(E::serviceRejected(QStringLiteral("token_expired")).requiresReauthentication());
    EXPECT_TRUE(E::of(E::Kind::noRefreshToken).requiresReauthentication());
    EXPECT_FALSE(E::serviceRejected(QStringLiteral("INVALID_ID_TOKEN")).requiresReauthentication());
    EXPECT_FALSE(E::httpFailure(401).requiresReauthentication());
}
