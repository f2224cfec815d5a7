/*
 * Reads, writes, compares and hashes the backend's history entries and their result files. Each
 * type lists its fields once in an anonymous fields() tie, and operator== and qHash both hand that
 * tie to ValueEquality, so texts compare by canonical form and a hash always agrees with equality.
 * Every key is read and written with required, in the same order on both paths.
 */
#include "model/RemoteHistoryRecord.h"

#include <tuple>

#include "model/ValueEquality.h"

namespace lumerant {

namespace {

auto fields(const RemoteHistoryResult &r)
{
    // The tie holds references, not copies; a field added here enters equality and hashing
    // together.
    return std::tie(r.id, r.filename, r.contentType, r.byteSize, r.downloadPath);
}

auto fields(const RemoteHistoryRecord &r)
{
    // The nested results take part through ValueEquality's list helpers, which compare and hash
    // them element by element.
    return std::tie(r.id, r.createdAt, r.results);
}

} // namespace

RemoteHistoryResult RemoteHistoryResult::readJson(JsonReader &reader)
{
    RemoteHistoryResult r;
    r.id = reader.required<QUuid>("id");
    r.filename = reader.required<QString>("filename");
    r.contentType = reader.required<QString>("contentType");
    r.byteSize = reader.required<qint64>("byteSize");
    r.downloadPath = reader.required<QString>("downloadPath");
    return r;
}

void RemoteHistoryResult::writeJson(JsonWriter &writer) const
{
    writer.required("id", id);
    writer.required("filename", filename);
    writer.required("contentType", contentType);
    writer.required("byteSize", byteSize);
    writer.required("downloadPath", downloadPath);
}

bool RemoteHistoryResult::operator==(const RemoteHistoryResult &other) const
{
    return ValueEquality::equalFields(fields(*this), fields(other));
}

RemoteHistoryRecord RemoteHistoryRecord::readJson(JsonReader &reader)
{
    RemoteHistoryRecord r;
    r.id = reader.required<QUuid>("id");
    r.createdAt = reader.required<QString>("createdAt");
    r.results = reader.required<QList<RemoteHistoryResult>>("results");
    return r;
}

void RemoteHistoryRecord::writeJson(JsonWriter &writer) const
{
    writer.required("id", id);
    writer.required("createdAt", createdAt);
    writer.required("results", results);
}

bool RemoteHistoryRecord::operator==(const RemoteHistoryRecord &other) const
{
    return ValueEquality::equalFields(fields(*this), fields(other));
}

size_t qHash(const RemoteHistoryResult &result, size_t seed)
{
    return ValueEquality::hashFields(fields(result), seed);
}

size_t qHash(const RemoteHistoryRecord &record, size_t seed)
{
    // The list hash mixes in the result count first, then each result in turn through the qHash
    // above, so the same results in another order hash differently.
    return ValueEquality::hashFields(fields(record), seed);
}

} // namespace lumerant
