#pragma once

#include <QByteArray>
#include <QSize>

namespace lumerant::test {

// JPEGs written through libjpeg's own encoder from coefficients chosen here rather than from
// pixels, so that their entropy-coded data are as costly to decode as the format allows.

// A grey JPEG whose every coefficient is large (16,384 arithmetic-coded, 1,023 Huffman-coded, the
// most that coding takes). Arithmetic coding spends about a bit of data on each and its decoder
// some thirty decisions: a block costs about 8 bytes of file and 2,000 decisions. One sequential scan, or (scans > 1) a progressive file of a DC
// scan and then the scan of every AC coefficient, repeated: each repeat decodes them all again.
QByteArray jpegOfLargeCoefficients(QSize size, int scans, bool arithmetic = true);
// A grey progressive arithmetic-coded JPEG: a DC scan, the scan of every AC coefficient but its lowest
// bit (every one of them large), and then the refinement of that bit again and again: each holds
// almost no data, and its decoder weighs every coefficient of every block again.
QByteArray jpegOfRefinements(QSize size, int scans);
// A grey sequential arithmetic-coded JPEG whose blocks hold only their last coefficient, large: a
// run of 62 zeros and one value, some 90 decisions a block and next to no data.
QByteArray jpegOfZeroRuns(QSize size);

// One arithmetic-coded sequential scan of a side × side grey frame whose every coefficient is large,
// cut to its header and the first `dataBytes` bytes of its data, then the end marker: the data train
// the decoder's statistics on large coefficients, and past them it would decode every other block
// from no data, some 2,000 decisions a block.
QByteArray jpegOfStarvedArithmeticScan(int side, qsizetype dataBytes);

// The same coefficients losslessly written again, arithmetic- or Huffman-coded, sequential or with
// libjpeg's usual progressive scans: what an encoder that codes arithmetically makes of a photo.
QByteArray transcodedJpeg(const QByteArray &jpeg, bool arithmetic, bool progressive);

} // namespace lumerant::test
