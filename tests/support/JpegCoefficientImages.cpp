/*
 * Builds grey, single-component JPEGs straight from DCT coefficients rather than pixels, and
 * re-encodes existing JPEGs losslessly. Encoder owns one libjpeg compressor and its in-memory
 * output. encodedBlocks sets the frame and scan script, requests a coefficient array, starts
 * writing, fills every block with fill and finishes. Where more scans are asked for than the
 * script holds, it splices extra copies of the last scan before the end marker. The public makers
 * pick the block content and script; jpegOfStarvedArithmeticScan also rewrites the frame header
 * and truncates the data.
 */
#include "support/JpegCoefficientImages.h"

#include <cstdio> // before jpeglib.h, which uses FILE
#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace lumerant::test {

namespace {

using Block = std::array<JCOEF, DCTSIZE2>;

// libjpeg's output in memory, freed with the encoder.
struct Encoder
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    unsigned char *bytes = nullptr;
    unsigned long length = 0;

    Encoder()
    {
        // The error manager must be in place before jpeg_create_compress, which reports through
        // it.
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        // jpeg_mem_dest allocates `bytes` itself and updates `length` as it writes; the destructor
        // frees that buffer.
        jpeg_mem_dest(&info, &bytes, &length);
    }
    ~Encoder()
    {
        jpeg_destroy_compress(&info);
        std::free(bytes);
    }
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    QByteArray finish()
    {
        // The returned array is a copy, so it stays valid after the Encoder and its buffer are
        // gone.
        jpeg_finish_compress(&info);
        return QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(length));
    }
};

void fill(j_compress_ptr info, jvirt_barray_ptr array, const jpeg_component_info &component, const Block &block)
{
    for (JDIMENSION row = 0; row < component.height_in_blocks; ++row) {
        // Each row of blocks is fetched writable (TRUE); the array only exists once
        // jpeg_write_coefficients has realized it, so this must run after that call.
        JBLOCKARRAY blocks = info->mem->access_virt_barray(reinterpret_cast<j_common_ptr>(info), array, row, 1, TRUE);
        for (JDIMENSION column = 0; column < component.width_in_blocks; ++column)
            std::copy(std::begin(block), std::end(block), blocks[0][column]);
    }
}

// Every block alike, written with the given scans (none: one sequential scan); the last scan is then
// repeated to make `scans` in all.
QByteArray encodedBlocks(QSize size, const Block &block, bool arithmetic, const std::vector<jpeg_scan_info> &script, int scans)
{
    Encoder encoder;
    jpeg_compress_struct &info = encoder.info;
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    info.arith_code = arithmetic ? TRUE : FALSE;
    // Huffman tables are built from the actual data; arithmetic coding has no Huffman tables to
    // optimize.
    info.optimize_coding = arithmetic ? FALSE : TRUE;
    if (!script.empty()) {
        // The script is read during writing, so it must outlive finish(); the caller's vector
        // does.
        info.scan_info = script.data();
        info.num_scans = int(script.size());
    }
    // One row of blocks per 8 pixels, rounded up: a 100-pixel width gives (100 + 7) / 8 = 13
    // blocks.
    jvirt_barray_ptr array = info.mem->request_virt_barray(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, TRUE,
                                                           (info.image_width + 7) / 8, (info.image_height + 7) / 8, 1);
    jpeg_write_coefficients(&info, &array);
    fill(&info, array, info.comp_info[0], block);
    QByteArray jpeg = encoder.finish();
    // With no script libjpeg writes one sequential scan, hence at least 1.
    const int written = std::max(1, int(script.size()));
    if (scans <= written)
        return jpeg;
    // The last start-of-scan marker begins the last scan; everything from it to just before the
    // two-byte end marker is that scan's header and data. For a two-scan script and scans = 5,
    // three copies of it are inserted before the end marker.
    const qsizetype last = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype end = jpeg.size() - 2;
    return jpeg.left(end) + jpeg.mid(last, end - last).repeated(scans - written) + jpeg.right(2);
}

Block blockOf(JCOEF value)
{
    Block block;
    block.fill(value);
    return block;
}

constexpr jpeg_scan_info scan(int ss, int se, int ah, int al)
{
    // One component (index 0), spectral range ss..se, successive-approximation bits ah (previous)
    // and al (current).
    return {1, {0, 0, 0, 0}, ss, se, ah, al};
}

} // namespace

QByteArray jpegOfLargeCoefficients(QSize size, int scans, bool arithmetic)
{
    // Positive, and 2^14 - 1 after the implied one, every bit set: each decision of such a
    // coefficient but its sign is one its statistics settle on.
    const Block block = blockOf(arithmetic ? JCOEF(16'384) : JCOEF(1'023));
    if (scans <= 1)
        return encodedBlocks(size, block, arithmetic, {}, 1);
    // A DC scan, then one scan of AC 1..63; encodedBlocks repeats that AC scan up to `scans`.
    return encodedBlocks(size, block, arithmetic, {scan(0, 0, 0, 0), scan(1, 63, 0, 0)}, scans);
}

QByteArray jpegOfRefinements(QSize size, int scans)
{
    // 16,385 has its lowest bit set, so the first AC pass at al = 1 sends each value shifted down
    // by one and the refinement pass (ah = 1, al = 0) that encodedBlocks repeats sends that bit.
    return encodedBlocks(size, blockOf(JCOEF(16'385)), true, {scan(0, 0, 0, 0), scan(1, 63, 0, 1), scan(1, 63, 1, 0)},
                         scans);
}

QByteArray jpegOfZeroRuns(QSize size)
{
    Block block{};
    // Only the last zig-zag position is non-zero, so each block's AC data is one long run of zeros
    // before it.
    block[DCTSIZE2 - 1] = 16'384;
    return encodedBlocks(size, block, true, {}, 1);
}

QByteArray jpegOfStarvedArithmeticScan(int side, qsizetype dataBytes)
{
    // Alike blocks code alike in the order they are met: the first rows of blocks, at least a byte
    // each, stand for the whole frame's first data. The frame then declares its full height.
    const int blocksPerRow = (side + 7) / 8;
    // One row more than the requested data needs: side 100 gives 13 blocks a row; dataBytes 50
    // gives 50 / 13 + 1 = 4 rows, 52 blocks, so at least 52 bytes of data exist to cut from.
    const int rows = int(dataBytes / blocksPerRow) + 1;
    QByteArray jpeg = encodedBlocks(QSize(side, 8 * rows), blockOf(JCOEF(16'384)), true, {}, 1);
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC9", 2));
    const qsizetype scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    if (frame < 0 || scan < 0)
        return {};
    // Bytes 5 and 6 past the frame marker hold the frame height; setting it to `side` declares a
    // side × side frame while data exists only for the first rows.
    jpeg[frame + 5] = char(side >> 8);
    jpeg[frame + 6] = char(side & 0xFF);
    // The scan header's two-byte length counts itself but not the marker, so its data start two
    // bytes past the marker plus that length.
    const qsizetype data = scan + 2 + ((uchar(jpeg[scan + 2]) << 8) | uchar(jpeg[scan + 3]));
    // Empty when the encoded data are shorter than the cut, leaving room for the end marker.
    if (jpeg.size() - 2 < data + dataBytes)
        return {};
    return jpeg.left(data + dataBytes) + QByteArray("\xFF\xD9", 2);
}

QByteArray transcodedJpeg(const QByteArray &jpeg, bool arithmetic, bool progressive)
{
    jpeg_decompress_struct source{};
    jpeg_error_mgr sourceErrors{};
    source.err = jpeg_std_error(&sourceErrors);
    jpeg_create_decompress(&source);
    jpeg_mem_src(&source, reinterpret_cast<const unsigned char *>(jpeg.constData()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&source, TRUE);
    jvirt_barray_ptr *coefficients = jpeg_read_coefficients(&source);
    QByteArray result;
    {
        Encoder encoder;
        // Copies dimensions, components and quantization tables, so the coefficients read from
        // `source` mean the same in the new file.
        jpeg_copy_critical_parameters(&source, &encoder.info);
        encoder.info.arith_code = arithmetic ? TRUE : FALSE;
        encoder.info.optimize_coding = arithmetic ? FALSE : TRUE;
        if (progressive)
            jpeg_simple_progression(&encoder.info);
        // The coefficient arrays belong to `source`'s memory, so the decompressor is finished and
        // destroyed only after the encoder has written them.
        jpeg_write_coefficients(&encoder.info, coefficients);
        result = encoder.finish();
    }
    jpeg_finish_decompress(&source);
    jpeg_destroy_decompress(&source);
    return result;
}

} // namespace lumerant::test
