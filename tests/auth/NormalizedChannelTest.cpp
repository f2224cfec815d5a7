/*
 * Table test of `normalizedChannel`. Its cases show the output lowercased with outer whitespace
 * trimmed, and letters of any script, digits, '-', '_', '.' and combining marks kept. Any other
 * character, counted per Unicode scalar, becomes '-'. Leading and trailing '-' are stripped, inner
 * runs stay as they are ("--x--y--" gives "x--y"), and "development" is returned when nothing is
 * left.
 */
#include <gtest/gtest.h>

#include "auth/KeychainAuthenticationSessionStore.h"

using namespace lumerant;

TEST(KeychainAuthenticationSessionStore, NormalizedChannelKeepsOnlySafeCharacters)
{
    struct Row { const char *channel; const char *expected; };
    const Row rows[] = {
        {"developer-id", "developer-id"},
        {"ad-hoc", "ad-hoc"},
        {"Developer ID", "developer-id"},
        {"  App Store  ", "app-store"},
        {"beta_2.1", "beta_2.1"},
        {"a/b\\c:d", "a-b-c-d"},
        {"-internal-", "internal"},
        {"--x--y--", "x--y"},
        // One non-BMP scalar becomes one "-", not one per UTF-16 unit.
        {"a\U0001F600b", "a-b"},
        {"Ünïcödé", "ünïcödé"},
        {"e\u0301t\u00e9", "e\u0301t\u00e9"},
        {"渠道", "渠道"},
        {"", "development"},
        {"---", "development"},
        {" \t\n", "development"},
        {"\U0001F600", "development"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(KeychainAuthenticationSessionStore::normalizedChannel(QString::fromUtf8(row.channel)),
                  QString::fromUtf8(row.expected))
            << row.channel;
    }
}
