/*
 * Fills in output file lists for legacy history records, those without outputPaths, by matching
 * image files in their output folders to records by modification time. prepareHistory() gathers
 * the folders and the paths other records already list. assignFolder() then scans each folder
 * through historyImageFiles() and gives each legacy record the newest unclaimed files. One Scan
 * per call carries the entry, depth and time bounds through the recursive collectImageFiles().
 * Finally addMissingHistoryFormats() derives a format from the first listed path where none is
 * recorded.
 */
#include "library/HistoryPreparation.h"

#include <algorithm>
#include <optional>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include "library/FolderScanner.h"
#include "library/OutputLocationSafety.h"

namespace lumerant {

namespace {

bool isLegacy(const HistoryRecord &record)
{
    return !record.outputPaths.has_value();
}

QString pathExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

} // namespace

struct HistoryPreparation::Scan
{
    // The deadline starts here, so one Scan bounds the total time of every folder scanned with it;
    // `limits` is held by reference and must outlive the Scan.
    explicit Scan(const ScanLimits &limits) : limits(limits), deadline(limits.maximumDuration) {}

    const ScanLimits &limits;
    QDeadlineTimer deadline;
    qsizetype entries = 0; // of the folder being scanned
};

namespace {

// Gives false once a bound is reached; the entries found until then are kept.
bool collectImageFiles(const QString &folder, int depth, QList<HistoryPreparation::ImageFile> &found,
                       HistoryPreparation::Scan &scan)
{
    // Without QDir::Hidden the listing leaves out hidden files and folders; System lets broken links
    // through so that they are seen (and skipped) like any other link.
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    while (entries.hasNext()) {
        // Every entry counts towards the bound, folders and skipped entries included, and is
        // counted before it is looked at.
        if (++scan.entries > scan.limits.maximumEntries || scan.deadline.hasExpired())
            return false;
        entries.next();
        const QFileInfo info = entries.fileInfo();
        if (info.isSymLink())
            continue;
        if (info.isDir()) {
            // Depth 0 is the starting folder, so with maximumDepth 1 only its direct subfolders
            // are entered; a false from below ends the scan of this whole folder tree.
            if (depth < scan.limits.maximumDepth && !collectImageFiles(info.filePath(), depth + 1, found, scan))
                return false;
            continue;
        }
        if (!FolderScanner::hasImageExtension(info.fileName()) || !info.isFile())
            continue;
        const QDateTime modified = info.lastModified();
        if (!modified.isValid())
            continue;
        found.append({QDir::cleanPath(info.absoluteFilePath()), modified});
    }
    return true;
}

} // namespace

QList<HistoryPreparation::ImageFile> HistoryPreparation::historyImageFiles(const QString &folder,
                                                                           const ScanLimits &limits)
{
    Scan scan(limits);
    return historyImageFiles(folder, scan);
}

QList<HistoryPreparation::ImageFile> HistoryPreparation::historyImageFiles(const QString &folder, Scan &scan)
{
    QList<ImageFile> found;
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || !OutputLocationSafety::isSafeDirectory(QUrl::fromLocalFile(folder), false))
        return found;
    // Reset per folder, so maximumEntries bounds each folder while the deadline spans them all.
    scan.entries = 0;
    collectImageFiles(QDir::cleanPath(info.absoluteFilePath()), 0, found, scan);
    return found;
}

void HistoryPreparation::assignFolder(QList<HistoryRecord> &records, const QString &folder, QSet<QString> &claimed,
                                      Scan &scan)
{
    QList<ImageFile> available;
    for (ImageFile &file : historyImageFiles(folder, scan)) {
        if (!claimed.contains(file.path))
            available.append(std::move(file));
    }

    QList<qsizetype> positions;
    for (qsizetype index = 0; index < records.size(); ++index) {
        if (records[index].outputFolder == folder && isLegacy(records[index]))
            positions.append(index);
    }
    // Oldest record first, so each record only takes files newer than the record before it.
    std::stable_sort(positions.begin(), positions.end(),
                     [&records](qsizetype a, qsizetype b) { return records[a].date < records[b].date; });

    std::optional<QDateTime> previousDate;
    for (const qsizetype position : positions) {
        HistoryRecord &record = records[position];
        const QDateTime upperEnd = record.date.addMSecs(matchingWindowMilliseconds);
        QList<ImageFile> candidates;
        for (const ImageFile &file : std::as_const(available)) {
            // available is not pruned as files are given out, so files taken by an earlier record
            // in this loop are skipped here.
            if (claimed.contains(file.path) || file.modified > upperEnd)
                continue;
            if (previousDate && file.modified <= *previousDate)
                continue;
            candidates.append(file);
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const ImageFile &a, const ImageFile &b) { return a.modified > b.modified; });
        // Takes the newest `successes` candidates: a negative count takes none, a count above the
        // candidates takes all. With 2 and files at 9:58, 9:59 and 10:00, the 9:59 and 10:00 files
        // are kept, then listed oldest first.
        const qsizetype wanted = qsizetype(std::clamp<qint64>(record.successes, 0, candidates.size()));
        candidates.resize(wanted);
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const ImageFile &a, const ImageFile &b) { return a.modified < b.modified; });
        QStringList paths;
        for (const ImageFile &file : std::as_const(candidates)) {
            paths.append(file.path);
            claimed.insert(file.path);
        }
        // Set even when empty, so the record is no longer legacy.
        record.outputPaths = paths;
        previousDate = record.date;
    }
}

QList<HistoryRecord> HistoryPreparation::prepareHistory(QList<HistoryRecord> records, const ScanLimits &limits)
{
    if (std::none_of(records.cbegin(), records.cend(), isLegacy))
        return addMissingHistoryFormats(std::move(records));

    QSet<QString> claimed;
    QSet<QString> folders;
    for (const HistoryRecord &record : std::as_const(records)) {
        if (record.outputPaths) {
            // Paths already listed by a record are claimed so that no legacy record is given them
            // too.
            for (const QString &path : *record.outputPaths)
                claimed.insert(path);
        } else {
            folders.insert(record.outputFolder);
        }
    }
    Scan scan(limits);
    // Each folder is scanned once; the order follows QSet iteration, so which folders are left
    // unscanned once a bound is reached is not fixed.
    for (const QString &folder : std::as_const(folders))
        assignFolder(records, folder, claimed, scan);
    return addMissingHistoryFormats(std::move(records));
}

QList<HistoryRecord> HistoryPreparation::addMissingHistoryFormats(QList<HistoryRecord> records)
{
    for (HistoryRecord &record : records) {
        if (record.outputFormat || !record.outputPaths || record.outputPaths->isEmpty())
            continue;
        // pathExtension() gives nothing for a name with no dot or only a leading one, so
        // "/out/A.PNG" gives png while "/out/a.webp" and ".png" give jpeg.
        const bool png = pathExtension(record.outputPaths->first()).toLower() == QLatin1String("png");
        record.outputFormat = png ? ImageOutputFormat::png : ImageOutputFormat::jpeg;
    }
    return records;
}

} // namespace lumerant
