#include "model/JpegDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio> // before jpeglib.h, which uses FILE
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDataStream>
#include <QImageIOHandler>
#include <QTransform>
#include <QtEndian>

namespace lumerant {

namespace {

using Outcome = JpegDecoder::Outcome;

constexpr qint64 fileChunkBytes = 64 * 1024;
constexpr int exifHeaderBytes = 6;
// "ICC_PROFILE", a zero, the chunk's sequence number and the number of chunks.
constexpr int profileHeaderBytes = 14;
constexpr int maximumProfileChunks = 255;
constexpr JOCTET fakeEnd[2] = {0xFF, JPEG_EOI};

// One decode's state. libjpeg's structures come first and are plain C; the C++ members are only
// changed by functions that return normally, so a jump out of libjpeg skips no destructor, and the
// owner destroys them as usual.
struct Decoder
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jmp_buf jump{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    bool created = false;

    QIODevice *device = nullptr;
    // Bytes in memory are handed to libjpeg whole and in place; files are read in chunks into
    // `buffer`.
    const JOCTET *memory = nullptr;
    qint64 memorySize = 0;
    std::unique_ptr<JOCTET[]> buffer;

    JpegDecoder::Request request;
    Outcome outcome = Outcome::unreadable;
    // A scan's data ended before its blocks did.
    bool scanDataEnded = false;
    int scans = 0;
    // What the scans met so far cover.
    qint64 coveredWork = 0;
    // Per component, the coefficients that some scan delivered in full, a bit each in zigzag order.
    std::array<quint64, MAX_COMPONENTS> delivered{};
    int metadataSegments = 0;
    bool headerRead = false;

    QByteArray exif;
    std::array<QByteArray, maximumProfileChunks + 1> profileChunks;
    int profileChunkCount = 0;
    qint64 keptBytes = 0;

    QImage image;

    ~Decoder()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

Decoder &decoderOf(j_common_ptr common)
{
    return *static_cast<Decoder *>(common->client_data);
}

Decoder &decoderOf(j_decompress_ptr info)
{
    return decoderOf(reinterpret_cast<j_common_ptr>(info));
}

[[noreturn]] void stop(j_common_ptr common, Outcome outcome)
{
    Decoder &decoder = decoderOf(common);
    decoder.outcome = outcome;
    std::longjmp(decoder.jump, 1);
}

void onError(j_common_ptr common)
{
    stop(common, common->err->msg_code == JERR_NO_BACKING_STORE ? Outcome::overMemoryBudget : Outcome::unreadable);
}

bool isRestartOrEnd(int marker)
{
    return (marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7) || marker == JPEG_EOI;
}

// Warnings that a photo can raise (a premature end, stray bytes, a bad code) let the decode go on.
// Where a restart marker belongs, libjpeg weighs each marker it finds, and behind a wrong one it
// scans forward over the data to the next marker. A misnumbered restart marker is a bit error
// that it resynchronises past, as Qt's reader does; any marker but a restart marker or the end
// of the image is never written there, and libjpeg would go on past it: behind a marker below the
// frame markers over what a walk of the file takes for one segment, which is how scans hide, and
// behind the next scan by making up every remaining interval. An arithmetic conditioning table
// serves only arithmetic coding, which is refused wherever it stands. Traces are dropped unformatted.
void onMessage(j_common_ptr common, int level)
{
    const jpeg_error_mgr &errors = *common->err;
    if (errors.msg_code == JTRC_DAC)
        stop(common, Outcome::arithmeticCoded);
    const bool weighsMarker = errors.msg_code == JWRN_MUST_RESYNC || errors.msg_code == JTRC_RECOVERY_ACTION;
    if (weighsMarker && !isRestartOrEnd(errors.msg_parm.i[0]))
        stop(common, Outcome::skippedData);
    if (level < 0 && errors.msg_code == JWRN_HIT_MARKER)
        decoderOf(common).scanDataEnded = true;
}

qint64 scanWork(const jpeg_decompress_struct &info)
{
    const qint64 units = qint64(info.MCUs_per_row) * info.MCU_rows_in_scan;
    const qint64 blocks = units * info.blocks_in_MCU;
    const qint64 restarts = info.restart_interval > 0 ? units / info.restart_interval : 0;
    return blocks * JpegDecoder::blockWork + restarts * JpegDecoder::restartWork;
}

// A sequential scan delivers every coefficient of its components, whatever its header says; a
// progressive one its band, in full only at the last bit of successive approximation.
void countDelivered(Decoder &decoder, const jpeg_decompress_struct &info)
{
    if (info.progressive_mode && info.Al != 0)
        return;
    const int last = info.progressive_mode ? std::clamp(info.Se, 0, DCTSIZE2 - 1) : DCTSIZE2 - 1;
    const int first = info.progressive_mode ? std::clamp(info.Ss, 0, last) : 0;
    const quint64 upToLast = last == DCTSIZE2 - 1 ? ~quint64(0) : (quint64(1) << (last + 1)) - 1;
    const quint64 band = upToLast & ~((quint64(1) << first) - 1);
    for (int i = 0; i < info.comps_in_scan; ++i)
        decoder.delivered[size_t(info.cur_comp_info[i]->component_index)] |= band;
}

bool everyCoefficientDelivered(const Decoder &decoder)
{
    const auto components = decoder.delivered.begin() + decoder.info.num_components;
    return std::all_of(decoder.delivered.begin(), components, [](quint64 bits) { return bits == ~quint64(0); });
}

// libjpeg calls this before each row of a scan it reads and each row it outputs: a scan is counted
// and weighed as it starts, before its data is decoded.
void onProgress(j_common_ptr common)
{
    Decoder &decoder = decoderOf(common);
    if (decoder.request.cancel.isCancelled())
        stop(common, Outcome::cancelled);
    const auto &info = *reinterpret_cast<j_decompress_ptr>(common);
    if (info.input_scan_number != decoder.scans) {
        decoder.scans = info.input_scan_number;
        if (decoder.scans > JpegDecoder::maximumScans)
            stop(common, Outcome::tooManyScans);
        decoder.coveredWork += scanWork(info);
        countDelivered(decoder, info);
    }
    if (decoder.coveredWork > JpegDecoder::workBudget)
        stop(common, Outcome::overWorkBudget);
}

void initSource(j_decompress_ptr) {}

void termSource(j_decompress_ptr) {}

// At the end a fake end-of-image marker, as libjpeg's own sources do: a file that ends early
// decodes as far as it goes.
boolean fillInput(j_decompress_ptr info)
{
    Decoder &decoder = decoderOf(info);
    qint64 read = 0;
    if (!decoder.memory) {
        info->src->next_input_byte = decoder.buffer.get();
        read = decoder.device->read(reinterpret_cast<char *>(decoder.buffer.get()), fileChunkBytes);
    }
    if (read <= 0) {
        WARNMS(info, JWRN_JPEG_EOF);
        info->src->next_input_byte = fakeEnd;
        read = sizeof fakeEnd;
    }
    info->src->bytes_in_buffer = size_t(read);
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count)
{
    jpeg_source_mgr &source = *info->src;
    if (count <= 0)
        return;
    if (size_t(count) <= source.bytes_in_buffer) {
        source.next_input_byte += count;
        source.bytes_in_buffer -= size_t(count);
        return;
    }
    const qint64 beyond = qint64(count) - qint64(source.bytes_in_buffer);
    source.bytes_in_buffer = 0;
    Decoder &decoder = decoderOf(info);
    if (decoder.memory) // bytes in memory were handed out whole: what lies beyond is the end
        return;
    decoder.device->seek(std::min(decoder.device->pos() + beyond, decoder.device->size()));
}

// Copies the next `length` bytes of the input to `out` (nothing when null).
void readInput(j_decompress_ptr info, JOCTET *out, qint64 length)
{
    jpeg_source_mgr &source = *info->src;
    while (length > 0) {
        if (source.bytes_in_buffer == 0)
            source.fill_input_buffer(info);
        const qint64 taken = std::min(length, qint64(source.bytes_in_buffer));
        if (out) {
            std::memcpy(out, source.next_input_byte, size_t(taken));
            out += taken;
        }
        source.next_input_byte += taken;
        source.bytes_in_buffer -= size_t(taken);
        length -= taken;
    }
}

int readLength(j_decompress_ptr info)
{
    JOCTET bytes[2];
    readInput(info, bytes, 2);
    const int length = qFromBigEndian<quint16>(bytes);
    if (length < 2)
        ERREXIT(info, JERR_BAD_LENGTH);
    return length - 2;
}

// Keeps the `header` already read and the segment's `rest` in `kept`.
void keep(Decoder &decoder, QByteArray &kept, const JOCTET *header, int headerLength, int rest)
{
    kept.resize(headerLength + rest);
    if (headerLength > 0)
        std::memcpy(kept.data(), header, size_t(headerLength));
    readInput(&decoder.info, reinterpret_cast<JOCTET *>(kept.data()) + headerLength, rest);
    decoder.keptBytes += kept.size();
}

// The first Exif segment and the colour profile's chunks, before the first scan; returns how many
// bytes of the segment are left unread.
int keepWanted(Decoder &decoder, int marker, int length)
{
    JOCTET header[profileHeaderBytes];
    if (marker == JPEG_APP0 + 1 && decoder.exif.isEmpty() && length >= exifHeaderBytes) {
        readInput(&decoder.info, header, exifHeaderBytes);
        if (std::memcmp(header, "Exif\0\0", exifHeaderBytes) != 0)
            return length - exifHeaderBytes;
        keep(decoder, decoder.exif, header, exifHeaderBytes, length - exifHeaderBytes);
        return 0;
    }
    if (marker != JPEG_APP0 + 2 || length < profileHeaderBytes)
        return length;
    readInput(&decoder.info, header, profileHeaderBytes);
    const int sequence = header[12];
    const int count = header[13];
    const bool chunk = std::memcmp(header, "ICC_PROFILE", 12) == 0 && sequence >= 1 && sequence <= count
        && (decoder.profileChunkCount == 0 || decoder.profileChunkCount == count)
        && decoder.profileChunks[size_t(sequence)].isEmpty();
    if (!chunk || length == profileHeaderBytes)
        return length - profileHeaderBytes;
    decoder.profileChunkCount = count;
    keep(decoder, decoder.profileChunks[size_t(sequence)], nullptr, 0, length - profileHeaderBytes);
    return 0;
}

// Every application segment but the two libjpeg reads itself (JFIF and Adobe), and every comment.
boolean onMetadataSegment(j_decompress_ptr info)
{
    Decoder &decoder = decoderOf(info);
    if (++decoder.metadataSegments > JpegDecoder::maximumMetadataSegments)
        stop(reinterpret_cast<j_common_ptr>(info), Outcome::tooManySegments);
    int rest = readLength(info);
    if (!decoder.headerRead)
        rest = keepWanted(decoder, info->unread_marker, rest);
    if (rest > 0)
        info->src->skip_input_data(info, rest);
    return TRUE;
}

void setUp(Decoder &decoder)
{
    jpeg_decompress_struct &info = decoder.info;
    info.err = jpeg_std_error(&decoder.errors);
    decoder.errors.error_exit = onError;
    decoder.errors.emit_message = onMessage;
    info.client_data = &decoder;
    jpeg_create_decompress(&info);
    decoder.created = true;

    decoder.source.init_source = initSource;
    decoder.source.fill_input_buffer = fillInput;
    decoder.source.skip_input_data = skipInput;
    decoder.source.resync_to_restart = jpeg_resync_to_restart;
    decoder.source.term_source = termSource;
    if (decoder.memory) {
        decoder.source.next_input_byte = decoder.memory;
        decoder.source.bytes_in_buffer = size_t(decoder.memorySize);
    }
    info.src = &decoder.source;
    decoder.progress.progress_monitor = onProgress;
    info.progress = &decoder.progress;

    jpeg_set_marker_processor(&info, JPEG_COM, onMetadataSegment);
    for (int app = 1; app < 16; ++app) {
        if (app != 14)
            jpeg_set_marker_processor(&info, JPEG_APP0 + app, onMetadataSegment);
    }
}

// The output as Qt's reader makes it: grey stays grey, colour is 0xffRRGGBB in native order
// straight from the library, and CMYK is made RGB below.
void chooseOutput(Decoder &decoder)
{
    jpeg_decompress_struct &info = decoder.info;
    const QSize wanted = decoder.request.scaledSize;
    if (wanted.isValid() && !wanted.isEmpty()) {
        const double factor = std::min(double(info.image_width) / wanted.width(), double(info.image_height) / wanted.height());
        info.scale_num = std::clamp(int(std::ceil(8 / factor)), 1, 8);
        info.scale_denom = 8;
    }
    if (info.out_color_space == JCS_RGB)
        info.out_color_space = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_calc_output_dimensions(&info);
}

QImage::Format formatOf(const jpeg_decompress_struct &info)
{
    switch (info.out_color_space) {
    case JCS_GRAYSCALE:
        return QImage::Format_Grayscale8;
    case JCS_CMYK:
    case JCS_EXT_BGRX:
    case JCS_EXT_XRGB:
        return QImage::Format_RGB32;
    default:
        return QImage::Format_Invalid;
    }
}

// The pixels and what the finishing steps make of them, and what is left of the budget for
// libjpeg: its coefficient buffer is refused past that.
bool allocateOutput(Decoder &decoder)
{
    const jpeg_decompress_struct &info = decoder.info;
    const QImage::Format format = formatOf(info);
    if (format == QImage::Format_Invalid)
        return false;
    const qint64 width = info.output_width;
    const qint64 height = info.output_height;
    qint64 bytes = width * height * (format == QImage::Format_Grayscale8 ? 1 : 4) + decoder.keptBytes;
    const QSize wanted = decoder.request.scaledSize;
    if (wanted.isValid() && wanted != QSize(int(width), int(height))) {
        // Smooth scaling works on a 32-bit copy, and orienting makes one more of the result.
        const qint64 result = qint64(wanted.width()) * wanted.height() * 4;
        bytes += result * (decoder.request.applyOrientation ? 2 : 1);
        if (format == QImage::Format_Grayscale8)
            bytes += width * height * 4;
    }
    const qint64 left = decoder.request.memoryBytes - bytes;
    if (left <= 0) {
        decoder.outcome = Outcome::overMemoryBudget;
        return false;
    }
    decoder.info.mem->max_memory_to_use = long(std::min<qint64>(left, LONG_MAX));
    decoder.image = QImage(int(width), int(height), format);
    return !decoder.image.isNull();
}

void cmykToRgb(const JOCTET *in, QRgb *out, JDIMENSION width)
{
    // Adobe's files store CMYK inverted, which this formula takes as it is: Qt's reader does the same.
    for (JDIMENSION x = 0; x < width; ++x, in += 4) {
        const int k = in[3];
        out[x] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
    }
}

// Every libjpeg call that can fail, between the jump target and the errors' jumps. Nothing with a
// destructor lives in this function or the ones it calls while libjpeg runs.
bool run(Decoder &decoder)
{
    if (setjmp(decoder.jump) != 0)
        return false;
    setUp(decoder);
    jpeg_decompress_struct &info = decoder.info;
    jpeg_read_header(&info, TRUE);
    decoder.headerRead = true;
    if (info.arith_code) {
        decoder.outcome = Outcome::arithmeticCoded;
        return false;
    }
    chooseOutput(decoder);
    if (!allocateOutput(decoder))
        return false;
    const bool cmyk = info.out_color_space == JCS_CMYK;
    JSAMPARRAY cmykRow = cmyk ? info.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                       info.output_width * 4, 1)
                              : nullptr;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        uchar *line = decoder.image.scanLine(int(info.output_scanline));
        JSAMPROW row = cmyk ? cmykRow[0] : line;
        jpeg_read_scanlines(&info, &row, 1);
        if (cmyk)
            cmykToRgb(cmykRow[0], reinterpret_cast<QRgb *>(line), info.output_width);
    }
    return true;
}

// The Exif orientation, read as Qt's reader reads it; none when the data say nothing or too much.
QImageIOHandler::Transformations orientationOf(const QByteArray &exif)
{
    constexpr int maximumDirectories = 10;
    if (exif.size() < exifHeaderBytes)
        return QImageIOHandler::TransformationNone;
    QDataStream stream(exif);
    stream.skipRawData(exifHeaderBytes);
    quint16 value16 = 0;
    stream >> value16;
    if (value16 == 0x4949)
        stream.setByteOrder(QDataStream::LittleEndian);
    else if (value16 != 0x4D4D)
        return QImageIOHandler::TransformationNone;
    quint32 offset = 0;
    stream >> value16 >> offset;
    if (value16 != 0x2A)
        return QImageIOHandler::TransformationNone;
    for (int directory = 0; directory < maximumDirectories; ++directory) {
        // In 64 bits: an offset near 2^32 must not wrap round to the start.
        const qint64 position = qint64(offset) + exifHeaderBytes;
        const qint64 skip = position - stream.device()->pos();
        if (skip < 0 || position >= exif.size())
            return QImageIOHandler::TransformationNone; // backwards, or past the end
        if (skip != 0 && !stream.device()->seek(position))
            return QImageIOHandler::TransformationNone;
        quint16 entries = 0;
        stream >> entries;
        for (; entries > 0 && stream.status() == QDataStream::Ok; --entries) {
            quint16 tag = 0, type = 0, value = 0, padding = 0;
            quint32 components = 0;
            stream >> tag >> type >> components >> value >> padding;
            if (tag != 0x0112)
                continue;
            if (components != 1 || type != 3 || value < 1 || value > 8)
                return QImageIOHandler::TransformationNone;
            constexpr QImageIOHandler::Transformation byValue[] = {
                QImageIOHandler::TransformationNone,         QImageIOHandler::TransformationMirror,
                QImageIOHandler::TransformationRotate180,    QImageIOHandler::TransformationFlip,
                QImageIOHandler::TransformationFlipAndRotate90, QImageIOHandler::TransformationRotate90,
                QImageIOHandler::TransformationMirrorAndRotate90, QImageIOHandler::TransformationRotate270};
            return byValue[value - 1];
        }
        stream >> offset;
        if (stream.status() != QDataStream::Ok || offset == 0)
            return QImageIOHandler::TransformationNone;
    }
    return QImageIOHandler::TransformationNone;
}

QImage oriented(QImage image, QImageIOHandler::Transformations transformation)
{
    if (transformation == QImageIOHandler::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    image = std::move(image).mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
                                      transformation.testFlag(QImageIOHandler::TransformationFlip));
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// The chunks in sequence order, all of them, or nothing.
QByteArray colourProfile(const Decoder &decoder)
{
    QByteArray profile;
    for (int sequence = 1; sequence <= decoder.profileChunkCount; ++sequence) {
        if (decoder.profileChunks[size_t(sequence)].isEmpty())
            return {};
        profile += decoder.profileChunks[size_t(sequence)];
    }
    return profile;
}

void setDensity(QImage &image, const jpeg_decompress_struct &info)
{
    if (info.density_unit == 1) {
        image.setDotsPerMeterX(int(100. * info.X_density / 2.54));
        image.setDotsPerMeterY(int(100. * info.Y_density / 2.54));
    } else if (info.density_unit == 2) {
        image.setDotsPerMeterX(int(100. * info.X_density));
        image.setDotsPerMeterY(int(100. * info.Y_density));
    }
}

} // namespace

JpegDecoder::Result JpegDecoder::decode(QIODevice &device, const Request &request)
{
    const auto decoder = std::make_unique<Decoder>();
    decoder->request = request;
    decoder->device = &device;
    if (const auto *memory = qobject_cast<const QBuffer *>(&device)) {
        decoder->memory = reinterpret_cast<const JOCTET *>(memory->data().constData()) + memory->pos();
        decoder->memorySize = memory->data().size() - memory->pos();
    } else {
        decoder->buffer = std::make_unique<JOCTET[]>(size_t(fileChunkBytes));
    }
    if (!run(*decoder))
        return {QImage(), decoder->outcome};
    const bool endedEarly = decoder->scanDataEnded || !everyCoefficientDelivered(*decoder);

    QImage image = std::move(decoder->image);
    setDensity(image, decoder->info);
    if (request.scaledSize.isValid() && request.scaledSize != image.size())
        image = image.scaled(request.scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QByteArray profile = colourProfile(*decoder);
    if (!profile.isEmpty())
        image.setColorSpace(QColorSpace::fromIccProfile(profile));
    if (request.applyOrientation)
        image = oriented(std::move(image), orientationOf(decoder->exif));
    if (image.isNull())
        return {QImage(), Outcome::overMemoryBudget};
    return {std::move(image), Outcome::decoded, endedEarly};
}

} // namespace lumerant
