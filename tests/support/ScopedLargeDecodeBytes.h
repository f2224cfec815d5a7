#pragma once

#include "model/ImageResourceValidator.h"

namespace lumerant::test {

// Sets the process-wide size from which decodes take the large-decode permit for as long as it
// lives, and puts the previous size back however the test ends.
class ScopedLargeDecodeBytes
{
public:
    explicit ScopedLargeDecodeBytes(qint64 bytes)
        : m_previous(ImageResourceValidator::largeDecodeBytes())
    {
        ImageResourceValidator::setLargeDecodeBytes(bytes);
    }
    ~ScopedLargeDecodeBytes() { ImageResourceValidator::setLargeDecodeBytes(m_previous); }
    ScopedLargeDecodeBytes(const ScopedLargeDecodeBytes &) = delete;
    ScopedLargeDecodeBytes &operator=(const ScopedLargeDecodeBytes &) = delete;

private:
    qint64 m_previous;
};

} // namespace lumerant::test
