/*
 * Checks GenerationConcurrencySettings, which keeps a concurrency value between 1 and 3 in
 * Preferences, defaulting to 3, and pushes changes into a GenerationRequestCoordinator's limit.
 * Stored values are clamped and written back when the settings are built. update clamps, stores,
 * pushes and signals only on a real change. While any session is open, updates are ignored.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "base/Preferences.h"
#include "support/VirtualClock.h"
#include "service/GenerationConcurrencySettings.h"
#include "service/GenerationRequestCoordinator.h"

using namespace lumerant;

namespace {

const QString key = GenerationConcurrencySettings::preferenceKey;

class ConcurrencySettingsTest : public ::testing::Test
{
protected:
    Preferences &preferences() { return m_preferences; }

    QTemporaryDir m_folder;
    // Stored in the temporary folder, so a second Preferences on the same path reads what was
    // written.
    Preferences m_preferences{QStringLiteral("concurrency"), m_folder.path()};
    VirtualClock m_clock;
    GenerationRequestCoordinator m_gate{m_clock};
};

TEST_F(ConcurrencySettingsTest, StoredValueIsClampedAndWrittenBackNormalised)
{
    struct Row
    {
        std::optional<qint64> stored;
        int expected;
    };
    // A missing value gives the default 3, and other values are clamped into 1 to 3.
    const std::vector<Row> rows = {{std::nullopt, 3}, {7, 3}, {0, 1}, {-1, 1}, {1, 1}, {2, 2}, {3, 3}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.stored.value_or(-999));
        if (row.stored)
            preferences().setInteger(key, *row.stored);
        else
            preferences().remove(key);

        GenerationConcurrencySettings settings(preferences(), m_gate);
        EXPECT_EQ(settings.value(), row.expected);
        EXPECT_EQ(settings.activeSessions(), 0);
        // Written to disk, not just held in memory.
        EXPECT_EQ(Preferences(QStringLiteral("concurrency"), m_folder.path()).integer(key), row.expected);
    }
}

TEST_F(ConcurrencySettingsTest, StoredValueOfAnotherTypeReadsAsTheDefault)
{
    // A string, even one holding a valid number, reads as the default and is replaced by the
    // integer 3.
    preferences().setString(key, QStringLiteral("2"));
    GenerationConcurrencySettings settings(preferences(), m_gate);
    EXPECT_EQ(settings.value(), 3);
    EXPECT_EQ(preferences().integer(key), 3);
}

TEST_F(ConcurrencySettingsTest, UpdateClampsStoresAndPushesIntoTheGate)
{
    GenerationConcurrencySettings settings(preferences(), m_gate);
    QSignalSpy valueSpy(&settings, &GenerationConcurrencySettings::valueChanged);
    // 9 clamps to 3 and both -4 and 0 clamp to 1, so the row for 0 makes no change.
    const std::vector<std::pair<qint64, int>> rows = {{2, 2}, {9, 3}, {-4, 1}, {0, 1}, {3, 3}};
    for (const auto &[requested, expected] : rows) {
        settings.update(requested);
        EXPECT_EQ(settings.value(), expected) << requested;
        EXPECT_EQ(settings.property("value").toInt(), expected) << requested;
        EXPECT_EQ(preferences().integer(key), expected) << requested;
        EXPECT_EQ(m_gate.limit(), expected) << requested;
    }
    // 2, 3, 1, (1 unchanged), 3
    EXPECT_EQ(valueSpy.count(), 4);
}

TEST_F(ConcurrencySettingsTest, UnchangedValueIsNeitherStoredNorPushed)
{
    GenerationConcurrencySettings settings(preferences(), m_gate);
    m_gate.updateLimit(1); // as if an engine had pushed another value meanwhile
    QSignalSpy storeSpy(&preferences(), &Preferences::changed);
    QSignalSpy valueSpy(&settings, &GenerationConcurrencySettings::valueChanged);
    // 3 equals the stored value and 42 clamps to it, so nothing is stored or pushed, and the gate
    // keeps the 1 set from outside.
    settings.update(3);
    settings.update(42);
    EXPECT_EQ(storeSpy.count(), 0);
    EXPECT_EQ(valueSpy.count(), 0);
    EXPECT_EQ(m_gate.limit(), 1);
}

TEST_F(ConcurrencySettingsTest, ValueIsLockedWhileAnySessionRuns)
{
    GenerationConcurrencySettings settings(preferences(), m_gate);
    QSignalSpy sessionsSpy(&settings, &GenerationConcurrencySettings::activeSessionsChanged);
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();

    // Beginning the same id twice counts once.
    settings.beginSession(first);
    settings.beginSession(first);
    settings.beginSession(second);
    EXPECT_EQ(settings.activeSessions(), 2);
    EXPECT_EQ(settings.property("activeSessions").toInt(), 2);
    EXPECT_EQ(sessionsSpy.count(), 2);

    // While a session runs, update is ignored: the value, the stored integer and the gate limit
    // all stay 3.
    settings.update(2);
    settings.endSession(QUuid::createUuid()); // never begun
    settings.endSession(first);
    settings.update(1);
    EXPECT_EQ(settings.activeSessions(), 1);
    EXPECT_EQ(settings.value(), 3);
    EXPECT_EQ(preferences().integer(key), 3);
    EXPECT_EQ(m_gate.limit(), 3);

    settings.endSession(second);
    // Ending an already ended id changes nothing. The four signals are two begins and two ends.
    settings.endSession(second);
    EXPECT_EQ(settings.activeSessions(), 0);
    EXPECT_EQ(sessionsSpy.count(), 4);
    // With no session left, updates apply again.
    settings.update(2);
    EXPECT_EQ(settings.value(), 2);
    EXPECT_EQ(preferences().integer(key), 2);
    EXPECT_EQ(m_gate.limit(), 2);
}

} // namespace
