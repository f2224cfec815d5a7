#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include <QBuffer>

#include "model/ImageHeader.h"
#include "model/JpegDecoder.h"

using namespace lumerant;

namespace {

// A device over bytes in memory that is no QBuffer: the decoder reads it in chunks and seeks past
// what it skips, as it reads a file.
class ChunkedDevice : public QIODevice
{
public:
    explicit ChunkedDevice(QByteArrayView bytes)
        : m_bytes(bytes)
    {
        open(QIODevice::ReadOnly);
    }

    qint64 size() const override { return m_bytes.size(); }

protected:
    qint64 readData(char *data, qint64 maximum) override
    {
        const qint64 length = std::max<qint64>(0, std::min(maximum, m_bytes.size() - pos()));
        if (length > 0)
            std::memcpy(data, m_bytes.data() + pos(), size_t(length));
        return length;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArrayView m_bytes;
};

constexpr qint64 memoryBytes = 64 * 1024 * 1024;

} // namespace

// One input through all that a JPEG from outside meets: the header, the walk of its scans, and the
// decoder at full size and as an oriented thumbnail, from memory and read in chunks as from a file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer memory;
    memory.setData(bytes);
    memory.open(QIODevice::ReadOnly);
    if (const std::optional<ImageHeader> header = ImageHeader::read(memory))
        header->decodeBytes(QSize(48, 32));
    ImageHeader::hasMoreVisibleJpegScans(memory, JpegDecoder::maximumScans);

    memory.seek(0);
    JpegDecoder::decode(memory, {QSize(), false, memoryBytes, {}});
    ChunkedDevice chunked(bytes);
    JpegDecoder::decode(chunked, {QSize(48, 32), true, memoryBytes, {}});
    return 0;
}
