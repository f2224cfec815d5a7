/*
 * Implements Random's shared helpers, each of which draws only through next64(). It also holds two
 * sources: the hidden system-backed instance that system() returns, and SeededRandom, whose
 * Mersenne Twister repeats a seed's draws.
 */
#include "base/Random.h"

#include <cstring>
#include <limits>

#include <QRandomGenerator>

namespace lumerant {

namespace {

class SystemRandom final : public Random
{
public:
    quint64 next64() override { return QRandomGenerator::system()->generate64(); }
    QUuid createUuid() override { return QUuid::createUuid(); }
};

} // namespace

qint64 Random::integerBetween(qint64 lowest, qint64 highest)
{
    if (highest <= lowest)
        return lowest;
    // Unsigned arithmetic: the span of the full qint64 range wraps to 0, meaning "any 64 bits".
    const quint64 span = static_cast<quint64>(highest) - static_cast<quint64>(lowest) + 1;
    quint64 draw = next64();
    if (span != 0) {
        // Draws at or above the largest multiple of span would favour the low results.
        const quint64 limit = std::numeric_limits<quint64>::max() - std::numeric_limits<quint64>::max() % span;
        while (draw >= limit)
            draw = next64();
        draw %= span;
    }
    // The addition is unsigned and wraps like two's complement, so lowest −5 plus draw 7 gives 2.
    return static_cast<qint64>(static_cast<quint64>(lowest) + draw);
}

double Random::unitDouble()
{
    // Keeping the top 53 bits and scaling by 2^-53 gives steps of 2^-53 from 0 up to 1 − 2^-53, so
    // 1.0 never comes out.
    return static_cast<double>(next64() >> 11) * 0x1.0p-53;
}

QByteArray Random::bytes(qsizetype count)
{
    QByteArray result(qMax<qsizetype>(count, 0), Qt::Uninitialized);
    for (qsizetype offset = 0; offset < result.size(); offset += sizeof(quint64)) {
        const quint64 draw = next64();
        // The last copy takes only what is left: bytes(20) copies 8, 8, then 4 bytes of a third
        // draw. A negative count gives an empty array.
        std::memcpy(result.data() + offset, &draw, qMin<qsizetype>(sizeof draw, result.size() - offset));
    }
    return result;
}

Random &Random::system()
{
    static SystemRandom random;
    return random;
}

SeededRandom::SeededRandom(quint64 seed)
    : m_engine(seed)
{
}

quint64 SeededRandom::next64()
{
    return m_engine();
}

QUuid SeededRandom::createUuid()
{
    // Queued UUIDs come out first, in order, and draw nothing from the stream, so later draws stay
    // as they would have been.
    if (!m_queuedUuids.isEmpty())
        return m_queuedUuids.takeFirst();
    QByteArray raw = bytes(16);
    raw[6] = static_cast<char>((raw[6] & 0x0F) | 0x40); // version 4
    raw[8] = static_cast<char>((raw[8] & 0x3F) | 0x80); // RFC 4122 variant
    return QUuid::fromRfc4122(raw);
}

void SeededRandom::queueUuids(const QList<QUuid> &uuids)
{
    m_queuedUuids.append(uuids);
}

} // namespace lumerant
