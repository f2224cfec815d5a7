/*
 * Builds image bytes for tests in two ways: Qt's image writer encodes generated pictures, and
 * other files are put together byte by byte. The hand-built PNGs stream their pixel data through a
 * zlib writer that emits back-references, and each chunk gets a table-driven CRC-32. The
 * hand-built JPEGs join marker segments with entropy-coded data from a bit writer that stuffs
 * bytes as JPEG requires. Some helpers take a file from the writer and patch its header in place,
 * at offsets fixed by the PNG layout or found by searching for the frame marker.
 */
#include "support/TestImages.h"

#include <algorithm>
#include <array>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QtEndian>

namespace lumerant::test {

namespace {

// Table-driven CRC-32 in its reflected form, the checksum PNG chunks carry. The 256-entry table is
// built once, on first use, by shifting each byte value through eight bits.
quint32 crc32(const char *data, qsizetype length)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> entries{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 value = n;
            for (int bit = 0; bit < 8; ++bit)
                value = (value >> 1) ^ (0xEDB88320u & (0u - (value & 1u)));
            entries[n] = value;
        }
        return entries;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < length; ++i)
        crc = table[(crc ^ quint8(data[i])) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

// A zlib stream of `count` zero bytes (count ≥ 1): one fixed-Huffman block of a literal zero and
// then back-references of 258 bytes at distance 1, so nothing of the size is ever held in memory.
class ZeroStream
{
public:
    QByteArray make(qint64 count)
    {
        // The two-byte zlib header comes first; the deflate bits follow.
        m_bytes = QByteArray("\x78\x01", 2);
        write(1, 1); // last block
        write(1, 2); // fixed Huffman codes
        code(0x30, 8); // literal 0
        // The first zero byte is the literal, each reference copies 258 more, and the remainder
        // becomes literals. For count 1000: 999 / 258 gives 3 references and 999 % 258 gives 225
        // literals, and 1 + 774 + 225 = 1000.
        qint64 references = (count - 1) / 258;
        // Eight references take 104 bits, thirteen whole bytes: past the first eight, whole
        // periods are copied as bytes.
        const qsizetype periodStart = m_bytes.size();
        for (int i = 0; i < 8 && references > 0; ++i, --references)
            reference();
        const QByteArray period = m_bytes.mid(periodStart);
        // The header's 11 bits leave the period starting 3 bits into a byte, and 104 bits later it
        // again ends 3 bits in. Those pending bits are zero both times (the tail of the literal
        // code and the tail of the distance code), so the copied bytes line up. With fewer than
        // eight references the period is shorter and nothing is copied.
        if (period.size() == 13) {
            m_bytes.reserve(m_bytes.size() + references / 8 * 13 + 64);
            for (; references >= 8; references -= 8)
                m_bytes.append(period);
        }
        for (; references > 0; --references)
            reference();
        for (qint64 left = (count - 1) % 258; left > 0; --left)
            code(0x30, 8);
        code(0, 7); // end of block
        // Flushes the partial last byte; its unused high bits stay zero.
        if (m_used > 0)
            m_bytes.append(char(m_pending));
        // Adler-32 of count zero bytes: the first sum stays 1 and the second adds 1 per byte, both
        // modulo 65521, so 3 bytes give 0x00030001.
        const quint32 adler = (quint32(count % 65521) << 16) | 1u;
        char tail[4];
        qToBigEndian(adler, tail);
        return m_bytes + QByteArray(tail, 4);
    }

private:
    void reference()
    {
        code(0xC5, 8); // length 258
        code(0, 5);    // distance 1
    }

    // Values are packed from their lowest bit; Huffman codes from their highest.
    void write(quint32 value, int bits)
    {
        for (int i = 0; i < bits; ++i)
            bit((value >> i) & 1u);
    }
    void code(quint32 value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
            bit((value >> i) & 1u);
    }
    void bit(quint32 value)
    {
        // Bits fill each byte from its lowest position, as deflate packs them.
        m_pending |= value << m_used;
        if (++m_used == 8) {
            m_bytes.append(char(m_pending));
            m_pending = 0;
            m_used = 0;
        }
    }

    QByteArray m_bytes;
    quint32 m_pending = 0;
    int m_used = 0;
};

qint64 rowBytes(qint64 width, int bitsPerPixel)
{
    // A filter byte plus the row's packed bits, rounded up to whole bytes: 3 pixels at 4 bits give
    // 1 + 2 = 3. A row of zero width takes no bytes, not even a filter byte.
    return width > 0 ? 1 + (width * bitsPerPixel + 7) / 8 : 0;
}

// Raw bytes of the image data: each row with its filter byte, per interlace pass.
qint64 pngDataBytes(QSize size, int bitsPerPixel, bool interlaced)
{
    if (!interlaced)
        return size.height() * rowBytes(size.width(), bitsPerPixel);
    struct Pass
    {
        int x, y, dx, dy;
    };
    // The seven Adam7 passes, each as start column and start row, then column step and row step.
    constexpr Pass passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                               {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qint64 total = 0;
    for (const Pass &pass : passes) {
        // The ceiling of the pixels left past the start, divided by the step. A 1 × 1 image fills
        // only the first pass, since (1 − 4 + 7) / 8 is 0 for the second.
        const qint64 width = (size.width() - pass.x + pass.dx - 1) / pass.dx;
        const qint64 height = (size.height() - pass.y + pass.dy - 1) / pass.dy;
        // An empty pass stores no rows at all.
        if (width > 0 && height > 0)
            total += height * rowBytes(width, bitsPerPixel);
    }
    return total;
}

QImage gradient(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), 128));
    }
    return image;
}

QByteArray encodeImage(const QImage &image, const char *format, int quality, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    // The write result is not checked; the returned bytes are whatever reached the buffer.
    writer.write(image);
    return bytes;
}

// Writes bits from the most significant one down, with a zero stuffed after every 0xFF byte as
// JPEG coded data need, and pads the last byte with ones.
class JpegBits
{
public:
    void write(quint32 bits, int count)
    {
        for (int bit = count - 1; bit >= 0; --bit) {
            // Bits enter from the right, so the first bit written ends up most significant.
            m_byte = (m_byte << 1) | ((bits >> bit) & 1u);
            if (++m_filled == 8)
                flushByte();
        }
    }
    QByteArray finish()
    {
        // The padding goes through write, so a padded byte that comes out as 0xFF is stuffed too.
        if (m_filled > 0)
            write(0xFF, 8 - m_filled);
        return m_bytes;
    }

private:
    void flushByte()
    {
        m_bytes.append(char(m_byte));
        if (m_byte == 0xFF)
            m_bytes.append('\0');
        m_byte = 0;
        m_filled = 0;
    }

    QByteArray m_bytes;
    quint32 m_byte = 0;
    int m_filled = 0;
};

QByteArray bigEndian16(int value)
{
    QByteArray bytes(2, 0);
    qToBigEndian(quint16(value), bytes.data());
    return bytes;
}

} // namespace

QByteArray jpegSegment(uchar marker, const QByteArray &data)
{
    // The length field counts itself and the data but not the marker: 3 data bytes give a length
    // of 5.
    return QByteArray("\xFF", 1) + char(marker) + bigEndian16(int(data.size()) + 2) + data;
}

namespace {

// Both Huffman tables hold one code of one bit: a DC difference of 0, and an end-of-band run of
// 2^14 blocks plus 14 further bits.
QByteArray oneCodeTable(char tableClass, char symbol)
{
    // After the class byte, the 16 counts give one code of length 1 and none longer, and then its
    // single symbol follows.
    return jpegSegment(0xC4, QByteArray(1, tableClass) + QByteArray(1, 1) + QByteArray(15, 0) + QByteArray(1, symbol));
}

// The start of a progressive file, Huffman- or arithmetic-coded, up to its first scan: grey, or
// colour with every component at full resolution.
QByteArray progressiveFrame(QSize size, bool arithmetic, int components = 1)
{
    QByteArray jpeg("\xFF\xD8", 2);
    // One quantisation table, number 0, with 8-bit entries that are all 1.
    jpeg += jpegSegment(0xDB, QByteArray(1, 0) + QByteArray(64, 1));
    // The frame header holds 8-bit precision, then height before width, then the component count.
    QByteArray frame = QByteArray(1, 8) + bigEndian16(size.height()) + bigEndian16(size.width()) + char(components);
    for (int component = 1; component <= components; ++component)
        frame += char(component) + QByteArray("\x11\x00", 2);
    // 0xCA starts an arithmetic progressive frame and 0xC2 a Huffman one; only the Huffman frame
    // needs the tables below.
    jpeg += jpegSegment(arithmetic ? 0xCA : 0xC2, frame);
    if (!arithmetic)
        jpeg += oneCodeTable(0x00, 0x00) + oneCodeTable(0x10, char(0xE0));
    return jpeg;
}

// The header of a scan of the DC values of every component.
QByteArray dcScanHeader(int components = 1)
{
    QByteArray scan(1, char(components));
    for (int component = 1; component <= components; ++component)
        scan += char(component) + QByteArray(1, 0);
    // Each component selects table 0. The three trailing zeros set the band to 0–0 with no
    // approximation bits, which makes this a first DC scan.
    return jpegSegment(0xDA, scan + QByteArray(3, 0));
}

const QByteArray endOfImage("\xFF\xD9", 2);

} // namespace

QByteArray progressiveGreyJpeg(QSize size, int scans)
{
    // Counts 8 × 8 blocks, rounded up both ways: 20 × 10 gives 3 × 2 = 6.
    const qint64 blocks = qint64((size.width() + 7) / 8) * ((size.height() + 7) / 8);
    JpegBits dc;
    for (qint64 block = 0; block < blocks; ++block)
        dc.write(0, 1);
    JpegBits ac;
    for (qint64 covered = 0; covered < blocks; covered += 32'767)
        ac.write(0x3FFF, 15);
    // One component, table 0, band 1 to 63.
    const QByteArray acScan = jpegSegment(0xDA, QByteArray("\x01\x01\x00\x01\x3F\x00", 6)) + ac.finish();
    // A scans value below 2 leaves only the DC scan.
    return progressiveFrame(size, false) + dcScanHeader() + dc.finish() + acScan.repeated(std::max(0, scans - 1))
        + endOfImage;
}

QByteArray jpegOfEmptyScans(QSize size, int scans, EmptyScans options)
{
    QByteArray jpeg = progressiveFrame(size, options.arithmetic, options.components);
    QByteArray scan = dcScanHeader(options.components);
    if (options.restartInterval > 0) {
        jpeg += jpegSegment(0xDD, bigEndian16(options.restartInterval));
        const qint64 units = qint64((size.width() + 7) / 8) * ((size.height() + 7) / 8);
        // Intervals are rounded up: 4 blocks at an interval of 3 give 2, and a marker goes between
        // each pair of intervals, here one FF D0.
        const qint64 intervals = (units + options.restartInterval - 1) / options.restartInterval;
        // Marker numbers cycle through D0 to D7. Each repeated scan starts again at D0, because
        // the same bytes are copied.
        for (qint64 interval = 0; options.restartMarkers && interval + 1 < intervals; ++interval)
            scan += QByteArray("\xFF", 1) + char(0xD0 + interval % 8);
    }
    return jpeg + scan.repeated(scans) + endOfImage;
}

QByteArray jpegWithHiddenScans(QSize size, int hiddenScans)
{
    JpegBits firstBlock;
    firstBlock.write(0, 1);
    // The restart interval is one block, and the first scan's entropy data hold exactly that
    // block's one-bit DC code.
    QByteArray jpeg = progressiveFrame(size, false) + jpegSegment(0xDD, bigEndian16(1)) + dcScanHeader() + firstBlock.finish();
    // dcScanHeader() is 10 bytes (marker, length and 6 data bytes), so a segment of at most 65,533
    // data bytes holds 6,553 headers. 10,000 hidden scans take one segment of 6,553 and one of
    // 3,447.
    const qsizetype perSegment = 65'533 / dcScanHeader().size();
    for (qsizetype left = hiddenScans; left > 0; left -= perSegment) {
        const QByteArray hidden = dcScanHeader().repeated(std::min(left, perSegment));
        jpeg += QByteArray("\xFF\x02", 2) + bigEndian16(int(hidden.size()) + 2) + hidden;
    }
    return jpeg + endOfImage;
}

QByteArray jpegWithEmptySegments(uchar marker, int count)
{
    const QByteArray jpeg = encodedImage(QSize(16, 16), "jpeg");
    // The empty segments go right after the start-of-image marker, each a marker with a length of
    // 2 and no data.
    return jpeg.left(2) + (QByteArray("\xFF", 1) + char(marker) + QByteArray("\x00\x02", 2)).repeated(count) + jpeg.mid(2);
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    // The CRC covers type and data; the length field counts only the data.
    const QByteArray body = QByteArray(type, 4) + data;
    char length[4], crc[4];
    qToBigEndian(quint32(data.size()), length);
    qToBigEndian(crc32(body.constData(), body.size()), crc);
    return QByteArray(length, 4) + body + QByteArray(crc, 4);
}

QByteArray blackPng(QSize size, int bitDepth, int colourType, bool interlaced)
{
    // Colour types 2, 4 and 6 carry 3, 2 and 4 samples per pixel; any other type, the palette type
    // 3 included, carries one.
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    QByteArray header(13, 0);
    qToBigEndian(quint32(size.width()), header.data());
    qToBigEndian(quint32(size.height()), header.data() + 4);
    header[8] = char(bitDepth);
    header[9] = char(colourType);
    // Bytes 10 and 11, the compression and filter methods, stay 0.
    header[12] = char(interlaced ? 1 : 0);
    // Bits per pixel are channels times depth: 16-bit RGBA at width 100 gives rows of 1 + 800
    // bytes.
    const qint64 raw = pngDataBytes(size, channels * bitDepth, interlaced);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
        + pngChunk("IDAT", ZeroStream().make(raw)) + pngChunk("IEND", {});
}

QByteArray blackPalettePng(QSize size)
{
    // The palette goes between the header chunk (which ends at byte 33) and the image data.
    QByteArray png = blackPng(size, 8, 3, false);
    // The 8-byte signature plus the header chunk's 4 + 4 + 13 + 4 bytes give 33. The palette holds
    // one black entry, which every zero index points at.
    return png.insert(33, pngChunk("PLTE", QByteArray(3, '\0')));
}

QByteArray encode(const QImage &image, const char *format, int quality)
{
    return encodeImage(image, format, quality, false);
}

QByteArray encodedImage(QSize size, const char *format)
{
    return encodeImage(gradient(size), format, 90, false);
}

QByteArray progressiveJpeg(QSize size)
{
    return encodeImage(gradient(size), "jpeg", 90, true);
}

std::vector<CutJpeg> cutJpegs()
{
    const QByteArray photo = encodedImage(QSize(300, 200), "jpeg");
    const QByteArray progressive = progressiveJpeg(QSize(300, 200));
    const QByteArray endOfImage("\xFF\xD9", 2);
    // Cuts are taken by the encoded file's byte count, so where they land depends on Qt's writer.
    const QByteArray cut = photo.left(photo.size() * 2 / 5);
    // Keeps everything before the last start-of-scan marker, so the final scan is dropped whole.
    const QByteArray beforeLastScan = progressive.left(progressive.lastIndexOf(QByteArray("\xFF\xDA", 2)));
    // The third field is endsEarly: it is true only for cuts into the data or before a scan; a
    // missing end marker alone does not set it.
    return {
        {"whole", photo, false},
        {"whole progressive", progressive, false},
        {"its end marker missing", photo.chopped(2), false},
        {"progressive, its end marker missing", progressive.chopped(2), false},
        {"cut at 40%", cut, true},
        {"cut at 40% and ended", cut + endOfImage, true},
        {"cut in its last row", photo.chopped(40), true},
        {"progressive cut at 40%", progressive.left(progressive.size() * 2 / 5), true},
        {"progressive cut before its last scan", beforeLastScan, true},
        {"progressive cut before its last scan and ended", beforeLastScan + endOfImage, true},
    };
}

QImage photoLike(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // A fixed seed makes the picture, and so the encoded size, the same on every run.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(24u));
            // Slow ramps in each channel plus 0–23 of noise shared by all three channels, wrapped
            // to stay below 256.
            line[x] = qRgb((x / 24 + noise) % 256, (y / 16 + noise) % 256, ((x + y) / 40 + noise) % 256);
        }
    }
    return image;
}

QImage noise(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0x00ffffffu);
    }
    return image;
}

QByteArray progressivePhoto(QSize size, bool grey)
{
    const QImage image = photoLike(size);
    // When grey, the image is converted to 8-bit greyscale first, so the writer encodes a single
    // component.
    return encodeImage(grey ? image.convertToFormat(QImage::Format_Grayscale8) : image, "jpeg", 90, true);
}

QByteArray pngDeclaring(quint32 width, quint32 height)
{
    QByteArray png = encodedImage(QSize(16, 16), "png");
    // Signature (8), chunk length (4), "IHDR" (4), then width and height; the CRC covers the type
    // and the 13 data bytes.
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    // PNG puts IHDR first, so these offsets are fixed. The CRC starts at the type, 12 bytes in,
    // runs over 4 + 13 = 17 bytes and is stored right after them, at byte 29.
    qToBigEndian(crc32(png.constData() + 12, 17), png.data() + 29);
    return png;
}

QByteArray jpegDeclaring(quint16 width, quint16 height, bool progressive)
{
    QByteArray jpeg = progressive ? progressiveJpeg(QSize(16, 16)) : encodedImage(QSize(16, 16), "jpeg");
    // Start-of-frame: marker, length (2), precision (1), height (2), width (2).
    const qsizetype frame = startOfFrame(jpeg);
    // Gives empty bytes when neither frame marker is found.
    if (frame < 0)
        return {};
    // Marker 2, length 2 and precision 1 put the height 5 bytes in and the width 7 bytes in.
    qToBigEndian(height, jpeg.data() + frame + 5);
    qToBigEndian(width, jpeg.data() + frame + 7);
    return jpeg;
}

qsizetype startOfFrame(const QByteArray &jpeg)
{
    // indexOf gives -1 for a missing marker, so when only one marker is present the maximum picks
    // it, and the result is -1 when neither is.
    return std::max(jpeg.indexOf(QByteArray("\xFF\xC0", 2)), jpeg.indexOf(QByteArray("\xFF\xC2", 2)));
}

QByteArray withFullChroma(QByteArray jpeg)
{
    // After the size come the component count and, per component, its id, sampling factors and
    // table. Qt samples the first component at twice the others' resolution both ways: at 1 × 1
    // all three are sampled alike.
    const qsizetype frame = startOfFrame(jpeg);
    if (frame < 0)
        return {};
    // Marker, length, precision, height, width and count take 10 bytes, so byte 10 is the first
    // component's id and byte 11 its sampling factors.
    jpeg[frame + 11] = 0x11;
    return jpeg;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // False when the file cannot be opened or when fewer bytes than given are written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file and an empty one both give empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace lumerant::test
