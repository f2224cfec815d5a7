#pragma once

#include <chrono>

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
// The output folders come from "history.json", so one may name "/" or the home folder: each scan
// is bounded, and the whole preparation shares one time budget. A scan that reaches a bound stops
// quietly with what it found so far.
struct HistoryScanLimits
{
    int maximumDepth = 8; // levels of subfolders below the output folder
    qsizetype maximumEntries = 50'000; // entries looked at per folder, files and folders alike
    std::chrono::milliseconds maximumDuration{10'000}; // for all folders of one preparation
};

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

    using ScanLimits = HistoryScanLimits;
    // The state of the scans of one preparation.
    struct Scan;

    // Same records, same order; only `outputPaths` and `outputFormat` change.
    static QList<HistoryRecord> prepareHistory(QList<HistoryRecord> records, const ScanLimits &limits = {});
    // The image files below a folder that passes the output-folder safety checks, subfolders
    // included, in listing order. Hidden entries and symbolic links are skipped; a missing or
    // unsafe folder gives nothing.
    static QList<ImageFile> historyImageFiles(const QString &folder, const ScanLimits &limits = {});
    static QList<HistoryRecord> addMissingHistoryFormats(QList<HistoryRecord> records);

private:
    static QList<ImageFile> historyImageFiles(const QString &folder, Scan &scan);
    static void assignFolder(QList<HistoryRecord> &records, const QString &folder, QSet<QString> &claimed,
                             Scan &scan);
};

} // namespace lumerant
