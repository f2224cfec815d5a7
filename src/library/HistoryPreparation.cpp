#include "library/HistoryPreparation.h"

#include <algorithm>
#include <optional>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include "library/FolderScanner.h"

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

void collectImageFiles(const QString &folder, QList<HistoryPreparation::ImageFile> &found)
{
    // Without QDir::Hidden the listing leaves out hidden files and folders; System lets broken links
    // through so that they are seen (and skipped) like any other link.
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo info = entries.fileInfo();
        if (info.isSymLink())
            continue;
        if (info.isDir()) {
            collectImageFiles(info.filePath(), found);
            continue;
        }
        if (!FolderScanner::hasImageExtension(info.fileName()) || !info.isFile())
            continue;
        const QDateTime modified = info.lastModified();
        if (!modified.isValid())
            continue;
        found.append({QDir::cleanPath(info.absoluteFilePath()), modified});
    }
}

} // namespace

QList<HistoryPreparation::ImageFile> HistoryPreparation::historyImageFiles(const QString &folder)
{
    QList<ImageFile> found;
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir())
        return found;
    collectImageFiles(QDir::cleanPath(info.absoluteFilePath()), found);
    return found;
}

void HistoryPreparation::assignFolder(QList<HistoryRecord> &records, const QString &folder, QSet<QString> &claimed)
{
    QList<ImageFile> available;
    for (ImageFile &file : historyImageFiles(folder)) {
        if (!claimed.contains(file.path))
            available.append(std::move(file));
    }

    QList<qsizetype> positions;
    for (qsizetype index = 0; index < records.size(); ++index) {
        if (records[index].outputFolder == folder && isLegacy(records[index]))
            positions.append(index);
    }
    std::stable_sort(positions.begin(), positions.end(),
                     [&records](qsizetype a, qsizetype b) { return records[a].date < records[b].date; });

    std::optional<QDateTime> previousDate;
    for (const qsizetype position : positions) {
        HistoryRecord &record = records[position];
        const QDateTime upperEnd = record.date.addMSecs(matchingWindowMilliseconds);
        QList<ImageFile> candidates;
        for (const ImageFile &file : std::as_const(available)) {
            if (claimed.contains(file.path) || file.modified > upperEnd)
                continue;
            if (previousDate && file.modified <= *previousDate)
                continue;
            candidates.append(file);
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const ImageFile &a, const ImageFile &b) { return a.modified > b.modified; });
        const qsizetype wanted = qsizetype(std::clamp<qint64>(record.successes, 0, candidates.size()));
        candidates.resize(wanted);
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const ImageFile &a, const ImageFile &b) { return a.modified < b.modified; });
        QStringList paths;
        for (const ImageFile &file : std::as_const(candidates)) {
            paths.append(file.path);
            claimed.insert(file.path);
        }
        record.outputPaths = paths;
        previousDate = record.date;
    }
}

QList<HistoryRecord> HistoryPreparation::prepareHistory(QList<HistoryRecord> records)
{
    if (std::none_of(records.cbegin(), records.cend(), isLegacy))
        return addMissingHistoryFormats(std::move(records));

    QSet<QString> claimed;
    QSet<QString> folders;
    for (const HistoryRecord &record : std::as_const(records)) {
        if (record.outputPaths) {
            for (const QString &path : *record.outputPaths)
                claimed.insert(path);
        } else {
            folders.insert(record.outputFolder);
        }
    }
    for (const QString &folder : std::as_const(folders))
        assignFolder(records, folder, claimed);
    return addMissingHistoryFormats(std::move(records));
}

QList<HistoryRecord> HistoryPreparation::addMissingHistoryFormats(QList<HistoryRecord> records)
{
    for (HistoryRecord &record : records) {
        if (record.outputFormat || !record.outputPaths || record.outputPaths->isEmpty())
            continue;
        const bool png = pathExtension(record.outputPaths->first()).toLower() == QLatin1String("png");
        record.outputFormat = png ? ImageOutputFormat::png : ImageOutputFormat::jpeg;
    }
    return records;
}

} // namespace lumerant
