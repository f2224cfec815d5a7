#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include "model/HistoryRecord.h"

namespace lumerant {

// Brings history records written by older versions up to date: records that have no output paths
// receive the image files of their output folder whose modification times fit the run's end, and
// records without an output format take it from their first output path. Only reads the file
// system; meant for a background thread.
class HistoryPreparation
{
public:
    // Files modified up to this long after a run's end still belong to it.
    static constexpr qint64 matchingWindowMilliseconds = 5000;

    struct ImageFile
    {
        QString path; // absolute and clean
        QDateTime modified;
    };

    // Same records, same order; only `outputPaths` and `outputFormat` change.
    static QList<HistoryRecord> prepareHistory(QList<HistoryRecord> records);
    // The image files below a folder, subfolders included, in listing order. Hidden entries and
    // symbolic links are skipped; a missing folder gives nothing.
    static QList<ImageFile> historyImageFiles(const QString &folder);
    static QList<HistoryRecord> addMissingHistoryFormats(QList<HistoryRecord> records);

private:
    static void assignFolder(QList<HistoryRecord> &records, const QString &folder, QSet<QString> &claimed);
};

} // namespace lumerant
