#pragma once

#include <random>

#include <QByteArray>
#include <QList>
#include <QUuid>

namespace lumerant {

// The injectable source of randomness. Code that draws jitter, nonces, identifiers or UUIDs takes a
// `Random &` (default Random::system()); tests pass a SeededRandom, whose draws repeat from run to
// run and whose UUIDs can be fixed in advance.
//
//     const double jitter = 0.5 + random.unitDouble();             // uniform in [0.5, 1.5)
//     const qint64 dice = random.integerBetween(1, 6);              // 1 to 6, both included
//     const QByteArray nonce = random.bytes(32);
//     const QUuid requestID = random.createUuid();
//
// For a closed interval with 53 random bits, as used for back-off jitter:
//     const double unit = random.integerBetween(0, qint64(1) << 53) / double(qint64(1) << 53);
//
// Every helper draws only through next64(), so an implementation decides the stream and the
// helpers are identical everywhere. integerBetween() is unbiased (rejection sampling).
class Random
{
public:
    virtual ~Random() = default;

    // 64 uniformly random bits.
    virtual quint64 next64() = 0;
    // A random (version 4) UUID.
    virtual QUuid createUuid() = 0;

    // Uniform in [lowest, highest], both included; lowest when highest < lowest.
    qint64 integerBetween(qint64 lowest, qint64 highest);
    // Uniform in [0, 1), with 53 random bits.
    double unitDouble();
    QByteArray bytes(qsizetype count);

    // Cryptographically secure: QRandomGenerator::system() and QUuid::createUuid(). Thread-safe.
    static Random &system();
};

// Deterministic randomness for tests and benchmarks: a 64-bit Mersenne Twister from a seed, so the
// same seed gives the same draws on every run and platform. UUIDs are taken from a queue of fixed
// ones first (queueUuids), then made from the stream. Not thread-safe.
class SeededRandom final : public Random
{
public:
    explicit SeededRandom(quint64 seed = 1);

    quint64 next64() override;
    QUuid createUuid() override;

    void queueUuids(const QList<QUuid> &uuids);

private:
    std::mt19937_64 m_engine;
    QList<QUuid> m_queuedUuids;
};

} // namespace lumerant
