#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "base/Json.h"
#include "model/GenerationOptions.h"

namespace lumerant {

// One finished run in the local history, an element of "history.json".
struct HistoryRecord
{
    QUuid id = QUuid::createUuid();
    // Never left invalid: an invalid date has no JSON form, and one record that cannot be read back
    // would fail the whole history file.
    QDateTime date = QDateTime::currentDateTimeUtc();
    QString sourceFolder;
    QString outputFolder;
    // Distinct source images; prompt-only jobs are not counted.
    qint64 imageCount = 0;
    qint64 requestedCount = 0;
    QString prompt;
    qint64 successes = 0;
    qint64 failures = 0;
    // A new record with the batch of an existing one replaces it in the library.
    std::optional<QUuid> batchID;
    std::optional<QStringList> outputPaths;
    std::optional<GenerationMode> mode;
    std::optional<AspectRatioOption> ratio;
    std::optional<ImageOutputQuality> quality;
    std::optional<ImageOutputFormat> outputFormat;
    std::optional<LumerantWorkflow> workflow;
    // Never written by the engine; records where it is true are left out when history loads.
    std::optional<bool> recoveredFromOutput;

    // The library's order: the newest run first (for a stable sort).
    static bool newerFirst(const HistoryRecord &a, const HistoryRecord &b);

    static HistoryRecord readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;

    bool operator==(const HistoryRecord &other) const;
};

} // namespace lumerant
