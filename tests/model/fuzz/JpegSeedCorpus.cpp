/*
 * Builds each generated seed from a named maker, writes it as name.jpg, then copies every .jpg
 * fixture from the JPEG test data under its own name. A failed or empty seed is reported and the
 * run goes on, so one bad seed still leaves the others written and only changes the exit status.
 */
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDir>

#include "support/JpegCoefficientImages.h"
#include "support/TestImages.h"

using namespace lumerant;

namespace {

// The decoder tests' files, kept small so that a fuzzing run goes through many inputs a second.
std::vector<std::pair<const char *, std::function<QByteArray()>>> generatedSeeds()
{
    // Encoded once and captured by value, so the baseline, full-chroma, cut-short and
    // arithmetic-photo seeds all come from the same bytes. For example, a 1000-byte photo gives a
    // cut-short seed of its first 400 bytes, since size * 2 / 5 rounds down.
    const QByteArray photo = test::encodedImage(QSize(40, 24), "jpeg");
    // Each seed is built only when the loop in main calls its maker.
    return {
        {"baseline", [=] { return photo; }},
        {"progressive", [] { return test::progressiveJpeg(QSize(40, 24)); }},
        {"full-chroma", [=] { return test::withFullChroma(photo); }},
        {"cut-short", [=] { return photo.left(photo.size() * 2 / 5); }},
        {"progressive-without-end-marker", [] { return test::progressiveJpeg(QSize(40, 24)).chopped(2); }},
        {"progressive-grey-scans", [] { return test::progressiveGreyJpeg(QSize(64, 64), 12); }},
        {"empty-scans", [] { return test::jpegOfEmptyScans(QSize(32, 32), 4); }},
        {"restarts", [] { return test::jpegOfEmptyScans(QSize(32, 32), 3, {.restartInterval = 1}); }},
        {"restarts-left-out", [] { return test::jpegOfEmptyScans(QSize(32, 32), 3, {.restartInterval = 1, .restartMarkers = false}); }},
        {"hidden-scans", [] { return test::jpegWithHiddenScans(QSize(32, 32), 4); }},
        {"application-segments", [] { return test::jpegWithEmptySegments(0xE1, 4); }},
        {"comments", [] { return test::jpegWithEmptySegments(0xFE, 4); }},
        {"arithmetic-empty-scans", [] { return test::jpegOfEmptyScans(QSize(32, 32), 4, {.arithmetic = true, .components = 3}); }},
        {"arithmetic-restarts", [] { return test::jpegOfEmptyScans(QSize(32, 32), 3, {.arithmetic = true, .restartInterval = 2}); }},
        {"arithmetic-large-sequential", [] { return test::jpegOfLargeCoefficients(QSize(32, 32), 1); }},
        {"arithmetic-large-progressive", [] { return test::jpegOfLargeCoefficients(QSize(32, 32), 4); }},
        {"arithmetic-refinements", [] { return test::jpegOfRefinements(QSize(32, 32), 5); }},
        {"arithmetic-zero-runs", [] { return test::jpegOfZeroRuns(QSize(32, 32)); }},
        {"arithmetic-photo", [=] { return test::transcodedJpeg(photo, true, true); }},
        {"arithmetic-starved-scan", [] { return test::jpegOfStarvedArithmeticScan(11'264, 4'096); }},
        {"huffman-large", [] { return test::jpegOfLargeCoefficients(QSize(32, 32), 3, false); }},
    };
}

// An empty result counts as a failure like a failed write, so a maker that yields nothing cannot
// quietly leave an empty seed.
bool write(const QDir &folder, const QString &name, const QByteArray &bytes)
{
    if (bytes.isEmpty() || !test::writeFile(folder.filePath(name), bytes)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(name));
        return false;
    }
    return true;
}

} // namespace

// Writes the seed corpus of the JPEG fuzz target into the folder given (emptied first): the files
// the decoder tests generate, and the encoders' files they compare with Qt's reader.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Exit 2 means a usage error; exit 1 means the folder could not be prepared or some seed was
    // not written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    QDir folder(QFile::decodeName(argv[1]));
    // Emptying first keeps seeds from an earlier run out of the corpus, and mkpath(".") creates
    // the folder together with any missing parents.
    if ((folder.exists() && !folder.removeRecursively()) || !folder.mkpath(QStringLiteral(".")))
        return 1;
    bool written = true;
    for (const auto &[name, make] : generatedSeeds())
        written = write(folder, QStringLiteral("%1.jpg").arg(QLatin1String(name)), make()) && written;
    // The data folder comes from a macro that is a string literal, joined at compile time with
    // "/jpeg".
    const QDir fixtures(QStringLiteral(LUMERANT_TEST_DATA_DIR "/jpeg"));
    for (const QString &name : fixtures.entryList({QStringLiteral("*.jpg")}, QDir::Files))
        written = write(folder, name, test::readFile(fixtures.filePath(name))) && written;
    return written ? 0 : 1;
}
