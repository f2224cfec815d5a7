/*
 * Reads, writes, compares and orders history records. The nine fields from id to failures are
 * required keys and the eight after them optional; writeJson writes the keys in the order readJson
 * reads them.
 */
#include "model/HistoryRecord.h"

#include <tuple>

#include "model/ValueEquality.h"

namespace lumerant {

namespace {

auto fields(const HistoryRecord &r)
{
    // The same seventeen fields that readJson fills; a field left out here would be ignored by
    // operator==.
    return std::tie(r.id, r.date, r.sourceFolder, r.outputFolder, r.imageCount, r.requestedCount, r.prompt,
                    r.successes, r.failures, r.batchID, r.outputPaths, r.mode, r.ratio, r.quality, r.outputFormat,
                    r.workflow, r.recoveredFromOutput);
}

} // namespace

// A strict descending order by date for sorting newest first; records with equal dates are not
// ordered against each other, so a stable sort is needed to keep their order.
bool HistoryRecord::newerFirst(const HistoryRecord &a, const HistoryRecord &b)
{
    return a.date > b.date;
}

// Aggregate initialisation assigns the values to HistoryRecord's members by position, so this list
// must follow the member order exactly; swapping two fields of one type, such as successes and
// failures, would compile and mix them up.
HistoryRecord HistoryRecord::readJson(JsonReader &reader)
{
    // Braced initialisation evaluates in order, so the keys are read in declaration order.
    return HistoryRecord{
        reader.required<QUuid>("id"),
        reader.required<QDateTime>("date"),
        reader.required<QString>("sourceFolder"),
        reader.required<QString>("outputFolder"),
        reader.required<qint64>("imageCount"),
        reader.required<qint64>("requestedCount"),
        reader.required<QString>("prompt"),
        reader.required<qint64>("successes"),
        reader.required<qint64>("failures"),
        reader.optional<QUuid>("batchID"),
        reader.optional<QStringList>("outputPaths"),
        reader.optional<GenerationMode>("mode"),
        reader.optional<AspectRatioOption>("ratio"),
        reader.optional<ImageOutputQuality>("quality"),
        reader.optional<ImageOutputFormat>("outputFormat"),
        reader.optional<LumerantWorkflow>("workflow"),
        reader.optional<bool>("recoveredFromOutput"),
    };
}

void HistoryRecord::writeJson(JsonWriter &writer) const
{
    writer.required("id", id);
    writer.required("date", date);
    writer.required("sourceFolder", sourceFolder);
    writer.required("outputFolder", outputFolder);
    writer.required("imageCount", imageCount);
    writer.required("requestedCount", requestedCount);
    writer.required("prompt", prompt);
    writer.required("successes", successes);
    writer.required("failures", failures);
    writer.optional("batchID", batchID);
    writer.optional("outputPaths", outputPaths);
    writer.optional("mode", mode);
    writer.optional("ratio", ratio);
    writer.optional("quality", quality);
    writer.optional("outputFormat", outputFormat);
    writer.optional("workflow", workflow);
    writer.optional("recoveredFromOutput", recoveredFromOutput);
}

bool HistoryRecord::operator==(const HistoryRecord &other) const
{
    return ValueEquality::equalFields(fields(*this), fields(other));
}

} // namespace lumerant
