/*
 * Checks how a message from a second started copy of the app to the running one is built from its
 * command line, written as one line and read back. fromArguments keeps the URL arguments and makes
 * an open message, or a reopen message when none is left. encode writes a newline-ended line.
 * parse is given that line without its newline and returns an equal message, or nothing when the
 * input is malformed, too large or would not survive the trip unchanged.
 */
#include <gtest/gtest.h>

#include "app/HandOverMessage.h"

namespace lumerant {
namespace {

using Kind = HandOverMessage::Kind;

TEST(HandOverMessage, RoundTripsWhatASecondCopySends)
{
    // The program name, the flag and the plain path are dropped here; only the two scheme-carrying
    // URLs reach the message, in their given order.
    const QStringList arguments{QStringLiteral("lumerant"), QStringLiteral("--flag"), QStringLiteral("/not/a/url"),
                                QStringLiteral("kovra-lumerant://auth/apple?code=a%20b"),
                                QStringLiteral("com.googleusercontent.apps.123:/oauth2redirect?code=x")};
    // A token of letters, digits, underscore and dash is kept as given.
    const HandOverMessage open = HandOverMessage::fromArguments(arguments, QStringLiteral("token_123-abc"));
    EXPECT_EQ(open.kind, Kind::open);
    ASSERT_EQ(open.urls.size(), 2);
    EXPECT_EQ(open.urls.at(0).scheme(), QStringLiteral("kovra-lumerant"));
    EXPECT_EQ(open.activationToken, QStringLiteral("token_123-abc"));

    const QByteArray line = open.encode();
    ASSERT_TRUE(line.endsWith('\n'));
    // parse takes the line without its trailing newline, so one character is chopped before
    // comparing.
    EXPECT_EQ(HandOverMessage::parse(line.chopped(1)), open);

    // With no URL argument the message is a reopen, and a token holding a space is dropped to
    // empty rather than sent.
    const HandOverMessage reopen = HandOverMessage::fromArguments({QStringLiteral("lumerant")}, QStringLiteral("bad token"));
    EXPECT_EQ(reopen.kind, Kind::reopen);
    EXPECT_TRUE(reopen.activationToken.isEmpty());
    EXPECT_EQ(HandOverMessage::parse(reopen.encode().chopped(1)), reopen);
}

TEST(HandOverMessage, RefusesAnythingButAWellFormedMessage)
{
    // One more URL than maximumUrls, so the list is refused for its length alone and not for the
    // form of any entry.
    QByteArray manyUrls = R"({"kind":"open","urls":[)";
    for (int i = 0; i < HandOverMessage::maximumUrls + 1; ++i)
        manyUrls += (i ? "," : "") + QByteArray(R"("x-scheme://a")");
    manyUrls += "]}";
    // A 513-character token is refused, and a line over 70 KiB is refused as a whole.
    const QByteArray longToken = R"({"kind":"reopen","activationToken":")" + QByteArray(513, 'a') + R"("})";
    const QByteArray oversized = R"({"kind":"open","urls":["x-scheme://)" + QByteArray(70 * 1024, 'a') + R"("]})";

    // Each of these is refused: text that is not an object, an unknown kind or key, urls on a
    // reopen, a missing, empty or non-string url list, relative URLs, bad tokens, and two messages
    // in one line.
    const QList<QByteArray> refused{
        "",
        "reopen",
        "[]",
        R"({"kind":"quit"})",
        R"({"kind":"reopen","extra":1})",
        R"({"kind":"reopen","urls":["x-scheme://a"]})",
        R"({"kind":"open"})",
        R"({"kind":"open","urls":[]})",
        R"({"kind":"open","urls":[1]})",
        R"({"kind":"open","urls":["relative/path"]})",
        R"({"kind":"open","urls":["x-scheme://a"],"activationToken":"has space"})",
        R"({"kind":"open","urls":["x-scheme://a"],"activationToken":7})",
        "{\"kind\":\"reopen\"}\n{\"kind\":\"reopen\"}",
        manyUrls,
        longToken,
        oversized,
    };
    for (const QByteArray &line : refused)
        EXPECT_FALSE(HandOverMessage::parse(line)) << line.left(120).toStdString();
}

TEST(HandOverMessage, AUrlThatWouldChangeInTransitIsNotHandedOver)
{
    // A second "#" goes out as "%23" and would come back as another URL.
    const QStringList changing{QStringLiteral("kovra-lumerant://oauth/apple#sta#te=x"),
                               QStringLiteral("kovra-lumerant://oauth/apple#state=x#"),
                               QStringLiteral("kovra-lumerant://oauth/apple##state=x")};
    for (const QString &url : changing) {
        SCOPED_TRACE(url.toStdString());
        // Such a URL is left out at the sending side, and with no URL left the message falls back
        // to reopen.
        EXPECT_EQ(HandOverMessage::fromArguments({QStringLiteral("lumerant"), url}, {}).kind, Kind::reopen);
        const QByteArray line = R"({"kind":"open","urls":[")" + url.toUtf8() + R"("]})";
        EXPECT_FALSE(HandOverMessage::parse(line));
    }

    // An escaped "%23" inside the fragment is one "#" in all, so it goes out and comes back
    // unchanged.
    const QString kept = QStringLiteral("kovra-lumerant://oauth/apple#state=a%23b&code=c");
    const HandOverMessage open = HandOverMessage::fromArguments({QStringLiteral("lumerant"), kept}, {});
    ASSERT_EQ(open.urls.size(), 1);
    const auto received = HandOverMessage::parse(open.encode().chopped(1));
    ASSERT_TRUE(received);
    EXPECT_EQ(received->urls.first().toString(QUrl::FullyEncoded), kept);
}

} // namespace
} // namespace lumerant
