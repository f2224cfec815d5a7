#include <gtest/gtest.h>

#include "auth/AppleWebOAuthCallback.h"

using namespace lumerant;

namespace {

const QString scheme = QStringLiteral("kovra-lumerant");
const QString state = QStringLiteral("Ab3-._~Ab3-._~Ab3-._~Ab3-._~Ab3-._~xyzw"); // 39 characters
const QString jwt = QStringLiteral("eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl");

QString fragment(const QString &extra)
{
    return QStringLiteral("kovra-lumerant://oauth/apple#state=%1%2").arg(state, extra);
}

std::optional<AppleWebOAuthCallbackResult> parse(const QString &url)
{
    return AppleWebOAuthCallbackParser::parse(QUrl(url), state, scheme);
}

AppleWebOAuthCallbackResult authorised(std::optional<QString> name = std::nullopt, QString code = QStringLiteral("c0de"))
{
    return {AppleWebOAuthCallbackResult::Kind::identityToken, jwt, code, name};
}

} // namespace

TEST(AppleWebOAuthRoute, MatchesOnlyTheCallbackAddress)
{
    const struct
    {
        const char *url;
        bool matches;
    } cases[] = {
        {"kovra-lumerant://oauth/apple#x", true},
        {"KOVRA-Lumerant://OAuth/apple", true},
        {"kovra-lumerant://oauth/apple?q=1#x", true}, // the query is the parser's to refuse
        {"kovra-lumerant://oauth/Apple", false},
        {"kovra-lumerant://oauth/apple/", false},
        {"kovra-lumerant://other/apple", false},
        {"other-scheme://oauth/apple", false},
        {"kovra-lumerant://oauth:443/apple", false},
        {"kovra-lumerant://user@oauth/apple", false},
        {"kovra-lumerant://user:secret@oauth/apple", false},
        {"kovra-lumerant:/apple", false},
        {"//oauth/apple", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppleWebOAuthRoute::matches(QUrl(QString::fromLatin1(c.url)), scheme), c.matches) << c.url;
}

TEST(AppleWebOAuthCallbackParser, AcceptsTheAuthorisationAndCancelForms)
{
    const QString token = QStringLiteral("&id_token=") + jwt;
    const struct
    {
        QString url;
        AppleWebOAuthCallbackResult expected;
    } cases[] = {
        {fragment(token + QStringLiteral("&code=c0de")), authorised()},
        {fragment(token + QStringLiteral("&code=a%20b")), authorised(std::nullopt, QStringLiteral("a b"))},
        {fragment(token + QStringLiteral("&code=c0de&display_name=Ann+Lee")), authorised(QStringLiteral("Ann Lee"))},
        {fragment(token + QStringLiteral("&code=c0de&display_name=%20%C2%A0Ann%20%C2%A0%20Lee%C2%A0")), authorised(QStringLiteral("Ann Lee"))},
        {fragment(token + QStringLiteral("&code=c0de&display_name=A%2BB")), authorised(QStringLiteral("A+B"))},
        // Decomposed é comes out composed.
        {fragment(token + QStringLiteral("&code=c0de&display_name=Re%CC%81my")), authorised(QStringLiteral("R\u00E9my"))},
        {fragment(token + QStringLiteral("&code=c0de&display_name")), authorised()},
        {QStringLiteral("KOVRA-LUMERANT://OAUTH/apple#code=c0de&state=%1&id_token=%2").arg(state, jwt), authorised()},
        {fragment(QStringLiteral("&error=user_cancelled_authorize")), AppleWebOAuthCallbackResult::cancelled()},
    };
    for (const auto &c : cases) {
        const auto result = parse(c.url);
        ASSERT_TRUE(result.has_value()) << c.url.toStdString();
        EXPECT_EQ(*result, c.expected) << c.url.toStdString();
    }
}

TEST(AppleWebOAuthCallbackParser, RefusesHostileAndMalformedCallbacks)
{
    const QString token = QStringLiteral("&id_token=") + jwt;
    const QString good = token + QStringLiteral("&code=c0de");
    const QString cases[] = {
        QStringLiteral("other://oauth/apple#state=%1%2").arg(state, good),
        QStringLiteral("kovra-lumerant://evil/apple#state=%1%2").arg(state, good),
        QStringLiteral("kovra-lumerant://oauth/APPLE#state=%1%2").arg(state, good),
        QStringLiteral("kovra-lumerant://oauth:1/apple#state=%1%2").arg(state, good),
        QStringLiteral("kovra-lumerant://u:p@oauth/apple#state=%1%2").arg(state, good),
        QStringLiteral("kovra-lumerant://oauth/apple?x=1#state=%1%2").arg(state, good),
        QStringLiteral("kovra-lumerant://oauth/apple?state=%1%2").arg(state, good),
        QStringLiteral("kovra-lumerant://oauth/apple#"),
        // State: missing, wrong, different case, too short even when expected, not URL-safe.
        QStringLiteral("kovra-lumerant://oauth/apple#id_token=%1&code=c0de").arg(jwt),
        QStringLiteral("kovra-lumerant://oauth/apple#state=x%1%2").arg(state.mid(1), good),
        QStringLiteral("kovra-lumerant://oauth/apple#state=%1%2").arg(state.toUpper(), good),
        QStringLiteral("kovra-lumerant://oauth/apple#state%1").arg(good),
        // Items: duplicate, unknown, empty name, five of them, bytes that are not UTF-8.
        fragment(good + QStringLiteral("&state=") + state),
        fragment(good + QStringLiteral("&nonce=1")),
        fragment(good + QStringLiteral("&=x")),
        fragment(good + QStringLiteral("&display_name=A&error=x")),
        fragment(good + QStringLiteral("&display_name=%FF")),
        // Authorisation: error alongside, code missing or empty or not printable ASCII.
        fragment(good + QStringLiteral("&error=user_cancelled_authorize")),
        fragment(token),
        fragment(token + QStringLiteral("&code=")),
        fragment(token + QStringLiteral("&code=caf%C3%A9")),
        fragment(token + QStringLiteral("&code=a%0Ab")),
        fragment(token + QStringLiteral("&code=") + QString(2049, QLatin1Char('c'))),
        // Identity token: empty segment, four segments, padding, too short, punctuation.
        fragment(QStringLiteral("&id_token=aaaaaaaaaaaaaaaaaaaa..bbbbbbbbbbbbbbbb&code=c")),
        fragment(QStringLiteral("&id_token=") + jwt + QStringLiteral(".d&code=c")),
        fragment(QStringLiteral("&id_token=") + jwt + QStringLiteral("%3D&code=c")),
        fragment(QStringLiteral("&id_token=a.b.c&code=c")),
        fragment(QStringLiteral("&id_token=aaaaaaaaaaaaaaaa.bbbbbbbbbbbb.cc%2Fdd&code=c")),
        // Display name: empty, control, format, too long.
        fragment(good + QStringLiteral("&display_name=")),
        fragment(good + QStringLiteral("&display_name=%20+%20")),
        fragment(good + QStringLiteral("&display_name=Ann%09Lee")),
        fragment(good + QStringLiteral("&display_name=Ann%E2%80%8DLee")),
        fragment(good + QStringLiteral("&display_name=Ann%E2%80%AELee")),
        fragment(good + QStringLiteral("&display_name=") + QString(257, QLatin1Char('n'))),
        // Cancel: other error value, error without value, a third item, display name.
        fragment(QStringLiteral("&error=access_denied")),
        fragment(QStringLiteral("&error")),
        fragment(QStringLiteral("&error=user_cancelled_authorize&code=c")),
        fragment(QStringLiteral("&error=user_cancelled_authorize&display_name=A")),
        fragment(QStringLiteral("&id_token&error=user_cancelled_authorize")),
        fragment(QString()),
    };
    for (const QString &url : cases)
        EXPECT_FALSE(parse(url).has_value()) << url.toStdString();
}

TEST(AppleWebOAuthCallbackParser, FragmentLengthLimitCountsTheEncodedText)
{
    const QString head = QStringLiteral("state=%1&id_token=%2&code=c0de&display_name=").arg(state, jwt);
    const auto withFragmentOf = [&](qsizetype length) {
        // "%20" escapes keep the decoded name short while the fragment grows.
        QString name = QStringLiteral("A");
        while (head.size() + name.size() + 4 <= length)
            name += QStringLiteral("%20");
        name += QString(length - head.size() - name.size() - 1, QLatin1Char('n')) + QStringLiteral("B");
        EXPECT_EQ(head.size() + name.size(), length);
        return QStringLiteral("kovra-lumerant://oauth/apple#") + head + name;
    };
    EXPECT_TRUE(parse(withFragmentOf(8192)).has_value());
    EXPECT_FALSE(parse(withFragmentOf(8193)).has_value());
}
