#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTemporaryDir>

#include "CrashHarness.h"

using namespace lumerant;

namespace {

// A real process saving presets and history is killed at random moments: nothing it reported as
// saved may be missing afterwards, and no temporary file outlives the start-up sweep.
TEST(CrashConsistencyTest, EveryAcknowledgedSaveSurvivesKillsAndNoTemporaryOutlivesTheSweep)
{
    QTemporaryDir folder;
    // A failing run names its seed; LUMERANT_CRASH_SEED replays it.
    bool replayed = false;
    const quint32 replayedSeed = qEnvironmentVariable("LUMERANT_CRASH_SEED").toUInt(&replayed);
    const quint32 seed = replayed ? replayedSeed : QRandomGenerator::system()->generate();
    const test::CrashRounds result = test::runCrashRounds(folder.path(), 30, seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    EXPECT_EQ(result.rounds, 30);
    EXPECT_GT(result.acknowledged, 0) << "a run that saved nothing checked nothing";
    EXPECT_EQ(result.lost, QStringList());
    EXPECT_EQ(result.undecodable, QStringList());
    EXPECT_EQ(result.temporariesAfterSweep, QStringList());
}

} // namespace
