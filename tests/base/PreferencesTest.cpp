/*
 * Tests Preferences, a store of typed values for one domain kept in a JSON file named after that
 * domain inside a given folder. Typed setters save the file, and each typed getter gives nullopt
 * when the key is missing or holds a value of another kind. Each test works in its own temporary
 * folder, so a second Preferences object on the same domain and folder shows what was actually
 * saved. Other tests cover change signals, unreadable files, integer bounds, failed writes and the
 * standard instance.
 */
#include <gtest/gtest.h>

#include <limits>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "base/AppInfo.h"
#include "base/Preferences.h"

using namespace lumerant;

TEST(Preferences, KeepsTypesApartAndSurvivesReopening)
{
    QTemporaryDir folder;
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    {
        Preferences preferences(QStringLiteral("domain"), folder.path());
        preferences.setBoolean(QStringLiteral("flag"), false);
        preferences.setInteger(QStringLiteral("count"), 0);
        preferences.setReal(QStringLiteral("ratio"), 0.5);
        preferences.setString(QStringLiteral("name"), QStringLiteral("x"));
        preferences.setDate(QStringLiteral("when"), when);
        preferences.setBytes(QStringLiteral("blob"), QByteArray("\0\1\2", 3));
        EXPECT_TRUE(preferences.lastWriteSucceeded());
    }
    Preferences reopened(QStringLiteral("domain"), folder.path());
    EXPECT_EQ(reopened.boolean(QStringLiteral("flag")), false);
    EXPECT_EQ(reopened.boolean(QStringLiteral("missing")), std::nullopt);
    EXPECT_EQ(reopened.integer(QStringLiteral("count")), 0);
    // A real stored under a key is not read as an integer.
    EXPECT_EQ(reopened.integer(QStringLiteral("ratio")), std::nullopt);
    EXPECT_EQ(reopened.real(QStringLiteral("ratio")), 0.5);
    EXPECT_EQ(reopened.string(QStringLiteral("count")), std::nullopt);
    EXPECT_EQ(reopened.string(QStringLiteral("name")), QStringLiteral("x"));
    EXPECT_EQ(reopened.date(QStringLiteral("when")), when);
    EXPECT_EQ(reopened.bytes(QStringLiteral("blob")), QByteArray("\0\1\2", 3));
    // The generic value() gives the stored date back as a QDateTime.
    EXPECT_EQ(reopened.value(QStringLiteral("when")).toDateTime(), when);
    // A date is not read as bytes.
    EXPECT_EQ(reopened.bytes(QStringLiteral("when")), std::nullopt);
}

TEST(Preferences, SignalsEachChangedKeyAndRemovesKeys)
{
    QTemporaryDir folder;
    Preferences preferences(QStringLiteral("domain"), folder.path());
    QSignalSpy spy(&preferences, &Preferences::changed);
    preferences.setString(QStringLiteral("a"), QStringLiteral("1"));
    preferences.remove(QStringLiteral("a"));
    // Removing a key that was never set emits nothing, so two signals in all, each carrying the
    // changed key.
    preferences.remove(QStringLiteral("never-set"));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("a"));
    // The removal is saved, not just applied in memory.
    EXPECT_FALSE(Preferences(QStringLiteral("domain"), folder.path()).contains(QStringLiteral("a")));
}

TEST(Preferences, UnreadableDocumentReadsAsEmptyAndAnotherDomainStaysSeparate)
{
    QTemporaryDir folder;
    QFile broken(folder.filePath(QStringLiteral("broken.json")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{not json");
    broken.close();
    // A document that does not parse reads as having no keys instead of failing.
    EXPECT_TRUE(Preferences(QStringLiteral("broken"), folder.path()).keys().isEmpty());

    Preferences first(QStringLiteral("one"), folder.path());
    first.setInteger(QStringLiteral("k"), 1);
    // Each domain has its own file, so a key set in "one" is not visible in "two".
    EXPECT_FALSE(Preferences(QStringLiteral("two"), folder.path()).contains(QStringLiteral("k")));
}

TEST(Preferences, NumbersOutsideTheIntegerRangeAreNoIntegers)
{
    QTemporaryDir folder;
    QFile document(folder.filePath(QStringLiteral("edited.json")));
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    // 9223372036854775808 is one past the 64-bit maximum; 1e300 is a valid number but no integer.
    document.write(R"({"huge": 1e300, "tooBig": 9223372036854775808, "largest": 9223372036854775807, "negative": -3})");
    document.close();

    const Preferences preferences(QStringLiteral("edited"), folder.path());
    EXPECT_EQ(preferences.integer(QStringLiteral("huge")), std::nullopt);
    EXPECT_EQ(preferences.integer(QStringLiteral("tooBig")), std::nullopt);
    EXPECT_EQ(preferences.integer(QStringLiteral("largest")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(preferences.integer(QStringLiteral("negative")), -3);
}

TEST(Preferences, FailedWriteIsReported)
{
    QTemporaryDir folder;
    // A file where the domain's folder should be: nothing can be written below it.
    const QString blocked = folder.filePath(QStringLiteral("blocked"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // The folder given is really a file, so the document cannot be written below it.
    Preferences preferences(QStringLiteral("domain"), blocked);
    preferences.setBoolean(QStringLiteral("flag"), true);
    EXPECT_FALSE(preferences.lastWriteSucceeded());
    // The value is still held in memory although saving it failed.
    EXPECT_EQ(preferences.boolean(QStringLiteral("flag")), true);
}

TEST(Preferences, StandardDomainIsTheBundleIdentifier)
{
    const Preferences &standard = Preferences::standard();
    EXPECT_EQ(standard.domain(), AppInfo::current().bundleIdentifier());
    // The standard store's file sits in defaultFolder as the domain name followed by ".json".
    EXPECT_EQ(standard.filePath(), Preferences::defaultFolder() + QLatin1Char('/') + standard.domain() + ".json");
}
