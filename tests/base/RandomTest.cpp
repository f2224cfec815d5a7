/*
 * Tests a seeded random source and the system one. The same seed must replay the same sequence,
 * and integerBetween must keep within inclusive bounds even at the ends of qint64. unitDouble must
 * stay in [0, 1), bytes must return the length asked for, and createUuid must give version 4,
 * DCE-variant UUIDs unless values were queued first.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "base/Random.h"

using namespace lumerant;

TEST(Random, SameSeedGivesSameStream)
{
    SeededRandom first(42);
    SeededRandom second(42);
    SeededRandom other(43);
    EXPECT_EQ(first.bytes(33), second.bytes(33));
    EXPECT_EQ(first.integerBetween(-1000, 1000), second.integerBetween(-1000, 1000));
    EXPECT_EQ(first.createUuid(), second.createUuid());
    EXPECT_NE(first.next64(), other.next64());
}

TEST(Random, IntegersStayWithinTheirInclusiveRange)
{
    struct Row
    {
        qint64 lowest;
        qint64 highest;
    };
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    // The rows include one-value ranges, ranges touching either end of qint64 and the whole of
    // qint64.
    const Row rows[] = {{0, 0}, {-2, 2}, {1, 6}, {max - 1, max}, {min, min + 1}, {min, max}, {0, qint64(1) << 53}};
    SeededRandom random(7);
    for (const Row &row : rows) {
        std::set<qint64> seen;
        for (int i = 0; i < 400; ++i) {
            const qint64 value = random.integerBetween(row.lowest, row.highest);
            ASSERT_GE(value, row.lowest);
            ASSERT_LE(value, row.highest);
            seen.insert(value);
        }
        // Small ranges are covered completely, ends included.
        const quint64 span = static_cast<quint64>(row.highest) - static_cast<quint64>(row.lowest);
        if (span < 10) {
            EXPECT_EQ(seen.size(), span + 1) << row.lowest;
        }
    }
    // A reversed range, with lowest above highest, is expected to give its lowest bound, 5.
    EXPECT_EQ(random.integerBetween(5, 3), 5);
}

TEST(Random, DoublesAndBytesHaveTheirShape)
{
    SeededRandom random(3);
    double lowest = 1;
    double highest = 0;
    for (int i = 0; i < 1000; ++i) {
        const double value = random.unitDouble();
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_GE(lowest, 0.0);
    EXPECT_LT(highest, 1.0);
    // These two checks show that 1000 draws reach near both ends of the interval, not only that
    // they stay inside it.
    EXPECT_LT(lowest, 0.05);
    EXPECT_GT(highest, 0.95);

    // The sizes fall on and on either side of multiples of eight, with 0 included.
    for (const qsizetype size : {0, 1, 8, 9, 33})
        EXPECT_EQ(random.bytes(size).size(), size);
    // A negative size gives an empty array rather than failing.
    EXPECT_TRUE(random.bytes(-1).isEmpty());
    EXPECT_EQ(Random::system().bytes(32).size(), 32);
}

TEST(Random, UuidsAreVersionFourAndCanBeFixed)
{
    SeededRandom random(9);
    const QUuid fixed = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-000000000001}"));
    // A queued UUID is handed out before any drawn one, so the first createUuid returns it
    // unchanged.
    random.queueUuids({fixed});
    EXPECT_EQ(random.createUuid(), fixed);

    // The seeded source, now past its queue, and the system source must both give distinct
    // random-version UUIDs.
    for (Random *source : {static_cast<Random *>(&random), &Random::system()}) {
        const QUuid first = source->createUuid();
        const QUuid second = source->createUuid();
        EXPECT_NE(first, second);
        EXPECT_EQ(first.version(), QUuid::Random);
        EXPECT_EQ(first.variant(), QUuid::DCE);
    }
}
