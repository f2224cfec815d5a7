#pragma once

#include <cmath>
#include <concepts>
#include <optional>
#include <type_traits>

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <QVarLengthArray>

#include "base/RawValueEnum.h"
#include "base/Result.h"

namespace lumerant {

// Strict JSON for the application's documents and the backend's replies.
//
// The rules: every field sits under a key equal to its name; an absent optional value is left out,
// never written as null; a missing or null optional key reads as absent; a missing required key, a
// value of the wrong JSON type or an enumeration text that is no raw value fails the whole record
// and everything that contains it; keys outside a record's set are ignored. UUIDs are written
// upper-case 8-4-4-4-12 and read in either case, dates are ISO-8601 UTC with whole seconds, bytes
// are Base64, enumerations their raw values (RawValueEnum.h).
//
// A record takes part by declaring
//
//     static Record readJson(JsonReader &reader);   // a list of reader.required/optional calls
//     void writeJson(JsonWriter &writer) const;      // a list of writer.required/optional calls
//
// The reader keeps the first failure and turns every later read into a no-op, so a decode reads
// as a plain list of fields; decodeJson() then reports that failure instead of the value.

struct JsonError
{
    enum class Code {
        typeMismatch, // the value has another JSON type than the field's
        keyNotFound, // a required key is missing
        valueNotFound, // a required key holds null
        dataCorrupted, // not JSON at all, or a text that is no valid UUID, date, Base64 or raw value
    };

    Code code = Code::dataCorrupted;
    // Where it failed, as "jobs[3].status"; empty for the document itself.
    QString path;
    QString message;

    // "jobs[3].status: required key is missing"
    QString description() const;
    bool operator==(const JsonError &) const = default;
};

// The text forms of values that JSON has no type for.
namespace JsonForms {
QString uuidText(const QUuid &uuid);
// Only the 36-character hyphenated form, in either case; no braces.
std::optional<QUuid> parseUuid(QStringView text);
// "2024-05-01T12:34:56Z": UTC, whole seconds (a fraction of a second is dropped).
QString dateText(const QDateTime &date);
// An internet date-time with whole seconds and "Z" or a "+hh:mm" offset; no fraction.
std::optional<QDateTime> parseDate(QStringView text);
// Standard Base64 with padding; anything else fails.
std::optional<QByteArray> parseBytes(QStringView text);
// A JSON number that is a whole number within the signed 64-bit range.
std::optional<qint64> integer(const QJsonValue &value);
} // namespace JsonForms

// The backend's keys in snake case as the field names they stand for: "created_at" becomes
// "createdAt"; a key without underscores is kept as it is; leading and trailing underscores stay.
QString convertFromSnakeCase(const QString &key);
// The same for every object key of a JSON value, at every depth.
QJsonValue convertKeysFromSnakeCase(const QJsonValue &value);

// The state of one decode: the path being read and the first failure.
class JsonReadContext
{
public:
    bool failed() const { return m_error.has_value(); }
    // Records a failure at the current path unless one is recorded already.
    void fail(JsonError::Code code, const QString &message);
    void failTypeMismatch(const char *expected, const QJsonValue &found);
    std::optional<JsonError> takeError() { return std::exchange(m_error, std::nullopt); }

    // Adds one step to the path for as long as it lives.
    class Step
    {
    public:
        Step(JsonReadContext &context, const char *key);
        Step(JsonReadContext &context, qsizetype index);
        ~Step();
        Step(const Step &) = delete;
        Step &operator=(const Step &) = delete;

    private:
        JsonReadContext &m_context;
    };

private:
    QString currentPath() const;

    struct Segment
    {
        const char *key = nullptr; // null for an array index
        qsizetype index = 0;
    };
    QVarLengthArray<Segment, 8> m_path;
    std::optional<JsonError> m_error;
};

template <typename T>
struct JsonCodec;

// Reads the fields of one JSON object.
class JsonReader
{
public:
    JsonReader(const QJsonObject &object, JsonReadContext &context) : m_object(object), m_context(context) {}

    // Missing, null or unreadable: the record fails.
    template <typename T>
    T required(const char *key);
    // Missing or null: absent. Present but unreadable: the record fails.
    template <typename T>
    std::optional<T> optional(const char *key);
    // Any failure to read the key, a missing one included, gives `fallback`; the record goes on.
    template <typename T>
    T lenient(const char *key, T fallback);

    bool failed() const { return m_context.failed(); }

private:
    const QJsonObject &m_object;
    JsonReadContext &m_context;
};

// Writes the fields of one JSON object straight into the document's compact UTF-8 text.
class JsonWriter
{
public:
    explicit JsonWriter(QByteArray &out) : m_out(out) {}

    template <typename T>
    void required(const char *key, const T &value);
    // Absent values are left out. So are numbers that are not finite: JSON has no form for them and
    // a null would read back as "absent" only by accident.
    template <typename T>
    void optional(const char *key, const std::optional<T> &value);

private:
    void beginField(const char *key);

    QByteArray &m_out;
    bool m_empty = true;
};

// Appends a JSON string literal: UTF-8, with quotes, backslashes and control characters escaped.
void appendJsonString(QByteArray &out, QStringView text);

template <typename T>
concept JsonRecord = requires(JsonReader &reader, JsonWriter &writer, const T &record) {
    { T::readJson(reader) } -> std::same_as<T>;
    record.writeJson(writer);
};

// Codecs: read() records a failure in the context and returns a default value when the JSON value
// does not fit; write() appends the JSON text of a value.

template <>
struct JsonCodec<QString>
{
    static QString read(const QJsonValue &value, JsonReadContext &context);
    static void write(const QString &value, QByteArray &out) { appendJsonString(out, value); }
};

template <>
struct JsonCodec<bool>
{
    static bool read(const QJsonValue &value, JsonReadContext &context);
    static void write(bool value, QByteArray &out) { out += value ? "true" : "false"; }
};

template <>
struct JsonCodec<qint64>
{
    static qint64 read(const QJsonValue &value, JsonReadContext &context);
    static void write(qint64 value, QByteArray &out) { out += QByteArray::number(value); }
};

template <>
struct JsonCodec<double>
{
    static double read(const QJsonValue &value, JsonReadContext &context);
    // A number that is not finite has no JSON form; it is written as null, which no reader accepts
    // for a required number.
    static void write(double value, QByteArray &out);
};

template <>
struct JsonCodec<QUuid>
{
    static QUuid read(const QJsonValue &value, JsonReadContext &context);
    static void write(const QUuid &value, QByteArray &out);
};

template <>
struct JsonCodec<QDateTime>
{
    static QDateTime read(const QJsonValue &value, JsonReadContext &context);
    static void write(const QDateTime &value, QByteArray &out) { appendJsonString(out, JsonForms::dateText(value)); }
};

template <>
struct JsonCodec<QByteArray>
{
    static QByteArray read(const QJsonValue &value, JsonReadContext &context);
    static void write(const QByteArray &value, QByteArray &out) { out += '"' + value.toBase64() + '"'; }
};

template <RawValueEnum E>
struct JsonCodec<E>
{
    static E read(const QJsonValue &value, JsonReadContext &context)
    {
        if (!value.isString()) {
            context.failTypeMismatch("a string", value);
            return E{};
        }
        const QString text = value.toString();
        if (const auto parsed = fromRawValue<E>(text))
            return *parsed;
        context.fail(JsonError::Code::dataCorrupted, QStringLiteral("\"%1\" is not a valid value").arg(text));
        return E{};
    }
    static void write(E value, QByteArray &out)
    {
        // Raw values are plain ASCII texts; they go out as they are.
        for (const auto &[candidate, text] : RawValues<E>::cases) {
            if (candidate == value) {
                out += '"';
                out += text;
                out += '"';
                return;
            }
        }
    }
};

template <typename T>
struct JsonCodec<QList<T>>
{
    static QList<T> read(const QJsonValue &value, JsonReadContext &context)
    {
        if (!value.isArray()) {
            context.failTypeMismatch("an array", value);
            return {};
        }
        const QJsonArray array = value.toArray();
        QList<T> list;
        list.reserve(array.size());
        for (qsizetype index = 0; index < array.size(); ++index) {
            const JsonReadContext::Step step(context, index);
            const QJsonValue element = array.at(index);
            if (element.isNull()) {
                context.fail(JsonError::Code::valueNotFound, QStringLiteral("element is null"));
                return {};
            }
            T item = JsonCodec<T>::read(element, context);
            if (context.failed())
                return {};
            list.append(std::move(item));
        }
        return list;
    }
    static void write(const QList<T> &list, QByteArray &out)
    {
        out += '[';
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0)
                out += ',';
            JsonCodec<T>::write(list[i], out);
        }
        out += ']';
    }
};

template <JsonRecord T>
struct JsonCodec<T>
{
    static T read(const QJsonValue &value, JsonReadContext &context)
    {
        if (!value.isObject()) {
            context.failTypeMismatch("an object", value);
            return T{};
        }
        const QJsonObject object = value.toObject();
        JsonReader reader(object, context);
        T record = T::readJson(reader);
        return context.failed() ? T{} : record;
    }
    static void write(const T &record, QByteArray &out)
    {
        out += '{';
        JsonWriter writer(out);
        record.writeJson(writer);
        out += '}';
    }
};

template <typename T>
T JsonReader::required(const char *key)
{
    if (m_context.failed())
        return T{};
    const QJsonValue value = m_object.value(QLatin1String(key));
    const JsonReadContext::Step step(m_context, key);
    if (value.isUndefined()) {
        m_context.fail(JsonError::Code::keyNotFound, QStringLiteral("required key is missing"));
        return T{};
    }
    if (value.isNull()) {
        m_context.fail(JsonError::Code::valueNotFound, QStringLiteral("required value is null"));
        return T{};
    }
    return JsonCodec<T>::read(value, m_context);
}

template <typename T>
std::optional<T> JsonReader::optional(const char *key)
{
    if (m_context.failed())
        return std::nullopt;
    const QJsonValue value = m_object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const JsonReadContext::Step step(m_context, key);
    T result = JsonCodec<T>::read(value, m_context);
    if (m_context.failed())
        return std::nullopt;
    return result;
}

template <typename T>
T JsonReader::lenient(const char *key, T fallback)
{
    if (m_context.failed())
        return fallback;
    const QJsonValue value = m_object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return fallback;
    JsonReadContext ownContext;
    T result = JsonCodec<T>::read(value, ownContext);
    return ownContext.failed() ? fallback : result;
}

template <typename T>
void JsonWriter::required(const char *key, const T &value)
{
    beginField(key);
    JsonCodec<T>::write(value, m_out);
}

template <typename T>
void JsonWriter::optional(const char *key, const std::optional<T> &value)
{
    if (!value)
        return;
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(*value))
            return;
    }
    required(key, *value);
}

// Parses JSON text; only an object or an array is a document.
Result<QJsonValue, JsonError> parseJsonDocument(const QByteArray &bytes);

template <typename T>
Result<T, JsonError> decodeJsonValue(const QJsonValue &value)
{
    JsonReadContext context;
    T decoded = JsonCodec<T>::read(value, context);
    if (auto error = context.takeError())
        return std::move(*error);
    return decoded;
}

template <typename T>
Result<T, JsonError> decodeJson(const QByteArray &bytes)
{
    auto parsed = parseJsonDocument(bytes);
    if (!parsed)
        return parsed.error();
    return decodeJsonValue<T>(parsed.value());
}

// Compact UTF-8 JSON text, written directly rather than through a QJsonDocument: a large batch
// snapshot encodes several times faster this way.
template <typename T>
QByteArray encodeJson(const T &value)
{
    QByteArray out;
    JsonCodec<T>::write(value, out);
    return out;
}

// The value's JSON form as a QJsonValue, for callers that inspect or combine JSON.
QJsonValue parseJsonFragment(const QByteArray &text);

template <typename T>
QJsonValue encodeJsonValue(const T &value)
{
    return parseJsonFragment(encodeJson(value));
}

} // namespace lumerant
