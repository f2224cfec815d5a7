/*
 * Grows a list of synthetic history records and, after every thousandth one, encodes the whole
 * list to JSON. It returns the first encoding longer than the limit less 600,000 bytes, and the
 * loop has no other exit. Records differ in date, source batch, prompt, output folder and batch
 * ID, and all share the same counts, mode and quality.
 */
#include "support/BenchHistory.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

#include "base/Json.h"
#include "model/HistoryRecord.h"

namespace lumerant::bench {

QByteArray historyDocument(const QString &outputRoot)
{
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
    QList<HistoryRecord> records;
    QByteArray encoded;
    for (int index = 0;; ++index) {
        HistoryRecord record;
        // Records are ten minutes apart, so record 144 falls one day after record 0.
        record.date = start.addSecs(index * 600);
        record.sourceFolder = QStringLiteral("/home/user/Pictures/products/batch-%1").arg(index % 300);
        record.prompt = QStringLiteral("A studio photograph of product %1 on a soft grey background, "
                                       "natural light, shallow depth of field, catalogue style")
                            .arg(index);
        record.imageCount = 4;
        record.requestedCount = 4;
        record.successes = 3;
        record.failures = 1;
        record.batchID = QUuid::createUuid();
        record.mode = GenerationMode::studio;
        record.quality = ImageOutputQuality::high;
        if (index % 10 == 0) {
            // Only indices divisible by ten reach here, so index % 20 is 0 or 10 and all these
            // records share two folders.
            record.outputFolder = outputRoot + QStringLiteral("/folder-%1").arg(index % 20);
        } else {
            record.outputFolder = QStringLiteral("/home/user/Pictures/AI_OUTPUT/batch-%1").arg(index);
            record.outputPaths = QStringList{record.outputFolder + QStringLiteral("/1.png"),
                                             record.outputFolder + QStringLiteral("/2.png"),
                                             record.outputFolder + QStringLiteral("/3.png")};
            record.outputFormat = ImageOutputFormat::png;
        }
        records.append(record);
        if (index % 1000 == 999) {
            // The whole list is re-encoded each time, so the result can pass the threshold by up
            // to a thousand records' worth of JSON.
            encoded = encodeJson(records);
            if (encoded.size() > historyDocumentLimit - 600'000)
                return encoded;
        }
    }
}

} // namespace lumerant::bench
