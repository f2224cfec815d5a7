#include "base/Json.h"

#include <cctype>
#include <cstring>
#include <limits>

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>

namespace lumerant {

namespace {

// Phrased to complete "expected %1, found %2"; Undefined, as returned for an absent key, reads
// "nothing".
const char *jsonTypeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return "null";
    case QJsonValue::Bool:
        return "a Boolean";
    case QJsonValue::Double:
        return "a number";
    case QJsonValue::String:
        return "a string";
    case QJsonValue::Array:
        return "an array";
    case QJsonValue::Object:
        return "an object";
    case QJsonValue::Undefined:
        break;
    }
    return "nothing";
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Empty text counts as digits; every caller passes slices of fixed width.
bool isDigits(QStringView text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

int number(QStringView text)
{
    return text.toInt();
}

// "+09:00" or "-05:30" as seconds east of UTC.
std::optional<int> offsetSeconds(QStringView text)
{
    // Example: "-05:30" gives 5 * 3600 + 30 * 60 = 19800, returned as -19800.
    if (text.size() != 6 || (text[0] != u'+' && text[0] != u'-') || text[3] != u':')
        return std::nullopt;
    const QStringView hours = text.mid(1, 2);
    const QStringView minutes = text.mid(4, 2);
    if (!isDigits(hours) || !isDigits(minutes) || number(hours) > 23 || number(minutes) > 59)
        return std::nullopt;
    const int seconds = number(hours) * 3600 + number(minutes) * 60;
    return text[0] == u'-' ? -seconds : seconds;
}

} // namespace

QString JsonError::description() const
{
    return path.isEmpty() ? message : path + QStringLiteral(": ") + message;
}

namespace JsonForms {

QString uuidText(const QUuid &uuid)
{
    // Upper case without braces, the same text JsonCodec<QUuid>::write produces.
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUuid(QStringView text)
{
    // Only the bare 8-4-4-4-12 form, with hyphens at 8, 13, 18 and 23, reaches QUuid::fromString.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != u'-' : !isHexDigit(text[i]))
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

QString dateText(const QDateTime &date)
{
    const QDateTime utc = date.toUTC();
    // Milliseconds are dropped because parseDate reads whole seconds only.
    return utc.addMSecs(-utc.time().msec()).toString(Qt::ISODate);
}

std::optional<QDateTime> parseDate(QStringView text)
{
    // yyyy-MM-ddTHH:mm:ss followed by Z or ±hh:mm
    if (text.size() < 20 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':'
        || text[16] != u':') {
        return std::nullopt;
    }
    // The size check of at least 20 guarantees every slice here is full width.
    const QStringView year = text.mid(0, 4), month = text.mid(5, 2), day = text.mid(8, 2);
    const QStringView hour = text.mid(11, 2), minute = text.mid(14, 2), second = text.mid(17, 2);
    for (const QStringView part : {year, month, day, hour, minute, second}) {
        if (!isDigits(part))
            return std::nullopt;
    }
    // Everything from index 19 must be exactly "Z" or a six-character offset, so fractional
    // seconds or trailing text fail.
    const QStringView zone = text.mid(19);
    std::optional<int> offset;
    if (zone == u"Z")
        offset = 0;
    else
        offset = offsetSeconds(zone);
    if (!offset)
        return std::nullopt;
    // Validity refuses values such as month 13, day 31 of a 30-day month, hour 24 or second 60.
    const QDate date(number(year), number(month), number(day));
    const QTime time(number(hour), number(minute), number(second));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Normalized to UTC, so the same instant written with different offsets reads back equal:
    // 10:00:00+09:00 becomes 01:00:00 UTC.
    return QDateTime(date, time, Qt::OffsetFromUTC, *offset).toUTC();
}

std::optional<QByteArray> parseBytes(QStringView text)
{
    // Only padded Base64 is accepted, whose length is a multiple of 4.
    if (text.size() % 4 != 0)
        return std::nullopt;
    for (const QChar c : text) {
        // Refused before toLatin1, which would otherwise turn such characters into other bytes.
        if (c.unicode() > 127)
            return std::nullopt;
    }
    // Aborting makes the result false on any character or padding outside Base64.
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *std::move(decoded);
}

std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger() answers its default for anything that is no whole number in range; asking with
    // two defaults tells that apart from a real 0 or 1.
    const qint64 first = value.toInteger(0);
    // Example: 0 gives 0 and then 0 again, so it is kept; 2.5 or 1e30 gives 0 and then 1, the two
    // defaults, so it is refused.
    if (first == 0 && value.toInteger(1) == 1)
        return std::nullopt;
    return first;
}

} // namespace JsonForms

QString convertFromSnakeCase(const QString &key)
{
    // Leading and trailing underscores are kept verbatim: "_user_id_" has first 1 and last 7,
    // middle "user_id", and becomes "_userId_".
    qsizetype first = 0;
    while (first < key.size() && key[first] == u'_')
        ++first;
    if (first == key.size())
        return key;
    qsizetype last = key.size() - 1;
    while (last > first && key[last] == u'_')
        --last;
    const QStringView middle = QStringView(key).mid(first, last - first + 1);
    // Skipping empty parts makes "a__b" become "aB"; words are lowered, so "HTTP_code" becomes
    // "httpCode".
    const QList<QStringView> words = middle.split(u'_', Qt::SkipEmptyParts);
    // A single word keeps its case, so "Name" stays "Name" rather than becoming "name".
    if (words.size() <= 1)
        return key;
    QString result = key.left(first) + words.first().toString().toLower();
    for (qsizetype i = 1; i < words.size(); ++i)
        result += words[i].left(1).toString().toUpper() + words[i].mid(1).toString().toLower();
    return result + key.mid(last + 1);
}

QJsonValue convertKeysFromSnakeCase(const QJsonValue &value)
{
    if (value.isArray()) {
        QJsonArray converted;
        for (const QJsonValue &element : value.toArray())
            converted.append(convertKeysFromSnakeCase(element));
        return converted;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QJsonObject converted;
        for (auto it = object.begin(); it != object.end(); ++it)
            converted.insert(convertFromSnakeCase(it.key()), convertKeysFromSnakeCase(it.value()));
        return converted;
    }
    return value;
}

void JsonReadContext::fail(JsonError::Code code, const QString &message)
{
    // Only the first failure is kept, with the path at that moment, so readers can go on returning
    // defaults after failing.
    if (!m_error)
        m_error = JsonError{code, currentPath(), message};
}

void JsonReadContext::failTypeMismatch(const char *expected, const QJsonValue &found)
{
    fail(JsonError::Code::typeMismatch,
         QStringLiteral("expected %1, found %2").arg(QLatin1String(expected), QLatin1String(jsonTypeName(found))));
}

QString JsonReadContext::currentPath() const
{
    QString path;
    // Keys join with dots and indexes are bracketed without one: Steps "items", 2, "name" give
    // "items[2].name".
    for (const Segment &segment : m_path) {
        if (segment.key) {
            if (!path.isEmpty())
                path += u'.';
            path += QLatin1String(segment.key);
        } else {
            path += u'[' + QString::number(segment.index) + u']';
        }
    }
    return path;
}

JsonReadContext::Step::Step(JsonReadContext &context, const char *key) : m_context(context)
{
    // Only the pointer is stored, so the key must outlive the Step; destroying Steps in reverse
    // order of creation, as scopes do, keeps the path right.
    m_context.m_path.append(Segment{key, 0});
}

JsonReadContext::Step::Step(JsonReadContext &context, qsizetype index) : m_context(context)
{
    m_context.m_path.append(Segment{nullptr, index});
}

JsonReadContext::Step::~Step()
{
    m_context.m_path.removeLast();
}

QString JsonCodec<QString>::read(const QJsonValue &value, JsonReadContext &context)
{
    if (!value.isString()) {
        context.failTypeMismatch("a string", value);
        return {};
    }
    return value.toString();
}

bool JsonCodec<bool>::read(const QJsonValue &value, JsonReadContext &context)
{
    if (!value.isBool()) {
        context.failTypeMismatch("a Boolean", value);
        return false;
    }
    return value.toBool();
}

// Non-numbers are a type mismatch; fractions and numbers outside 64 bits are corrupt data; both
// return 0.
qint64 JsonCodec<qint64>::read(const QJsonValue &value, JsonReadContext &context)
{
    if (!value.isDouble()) {
        context.failTypeMismatch("a number", value);
        return 0;
    }
    if (const auto whole = JsonForms::integer(value))
        return *whole;
    context.fail(JsonError::Code::dataCorrupted,
                 QStringLiteral("%1 is not a whole number in the 64-bit range").arg(value.toDouble()));
    return 0;
}

double JsonCodec<double>::read(const QJsonValue &value, JsonReadContext &context)
{
    if (!value.isDouble()) {
        context.failTypeMismatch("a number", value);
        return 0;
    }
    return value.toDouble();
}

namespace {

// Shared shape for values carried as text; every failure returns a default-constructed T.
template <typename T>
T readText(const QJsonValue &value, JsonReadContext &context, std::optional<T> (*parse)(QStringView),
           const char *what)
{
    if (!value.isString()) {
        context.failTypeMismatch("a string", value);
        return T{};
    }
    const QString text = value.toString();
    if (auto parsed = parse(text))
        return *std::move(parsed);
    context.fail(JsonError::Code::dataCorrupted, QStringLiteral("not a valid %1").arg(QLatin1String(what)));
    return T{};
}

} // namespace

QUuid JsonCodec<QUuid>::read(const QJsonValue &value, JsonReadContext &context)
{
    return readText<QUuid>(value, context, &JsonForms::parseUuid, "UUID");
}

QDateTime JsonCodec<QDateTime>::read(const QJsonValue &value, JsonReadContext &context)
{
    return readText<QDateTime>(value, context, &JsonForms::parseDate, "ISO-8601 date");
}

QByteArray JsonCodec<QByteArray>::read(const QJsonValue &value, JsonReadContext &context)
{
    return readText<QByteArray>(value, context, &JsonForms::parseBytes, "Base64 text");
}

namespace {

// Qt's parser lets through what JSON forbids: raw control characters inside strings, escapes
// other than JSON's eight and \uXXXX (read as the plain character), bytes that are not UTF-8
// (read as Latin-1), and numbers without digits on one side of the point ("1.", ".5", "1.e5").
// This walk refuses those; the structure is left to Qt's parser.
class StrictJsonScan
{
public:
    explicit StrictJsonScan(const QByteArray &bytes) : m_bytes(bytes) {}

    // The offset and reason of the first violation, if any.
    std::optional<std::pair<qsizetype, const char *>> firstViolation()
    {
        // Bytes that start neither a string nor a number, such as brackets or the letters of true,
        // are skipped, so structural errors fall to Qt's parser.
        while (m_at < m_bytes.size()) {
            const char c = m_bytes[m_at];
            const char *problem = nullptr;
            if (c == '"')
                problem = string();
            else if (c == '-' || c == '.' || isDigit(c))
                problem = number();
            else
                ++m_at;
            if (problem)
                return std::pair{m_at, problem};
        }
        return std::nullopt;
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    // Reads past the end as 0, which matches no digit, quote or letter tested, so lookahead never
    // leaves the buffer.
    uchar at(qsizetype i) const { return i < m_bytes.size() ? uchar(m_bytes[i]) : 0; }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, and nothing of a number right after it.
    const char *number()
    {
        const auto digits = [this] {
            const qsizetype start = m_at;
            while (isDigit(char(at(m_at))))
                ++m_at;
            return m_at - start;
        };
        if (at(m_at) == '-')
            ++m_at;
        const bool leadingZero = at(m_at) == '0';
        const qsizetype whole = digits();
        // A lone "-", ".5" and "01" (whole 2 with a leading zero) all fail here.
        if (whole == 0 || (leadingZero && whole > 1))
            return "a number without digits before its point";
        if (at(m_at) == '.') {
            ++m_at;
            if (digits() == 0)
                return "a number without digits after its point";
        }
        if (at(m_at) == 'e' || at(m_at) == 'E') {
            ++m_at;
            if (at(m_at) == '+' || at(m_at) == '-')
                ++m_at;
            if (digits() == 0)
                return "a number without digits in its exponent";
        }
        // Catches leftovers of a number, as in "0.5." or "1e5e", after a complete match.
        const char next = char(at(m_at));
        if (next == '.' || next == '-' || next == '+' || next == 'e' || next == 'E')
            return "a malformed number";
        return nullptr;
    }

    const char *string()
    {
        // Steps over the opening quote.
        ++m_at;
        while (m_at < m_bytes.size()) {
            const uchar c = at(m_at);
            if (c == '"') {
                ++m_at;
                return nullptr;
            }
            const char *problem = nullptr;
            if (c == '\\')
                problem = escape();
            else if (c < 0x20)
                problem = "a control character in a string";
            else if (c >= 0x80)
                problem = utf8();
            else
                ++m_at;
            if (problem)
                return problem;
        }
        return nullptr; // unterminated: Qt's parser says so
    }

    const char *escape()
    {
        const uchar kind = at(m_at + 1);
        if (kind == 'u') {
            for (qsizetype i = m_at + 2; i < m_at + 6; ++i) {
                if (!std::isxdigit(at(i)))
                    return "an incomplete \\u escape";
            }
            // Surrogate escapes pass, even unpaired; appendJsonString writes them back the same
            // way.
            m_at += 6;
            return nullptr;
        }
        // The kind == 0 test is needed because strchr finds the terminator when asked for 0.
        if (!std::strchr("\"\\/bfnrt", kind) || kind == 0)
            return "an escape JSON does not have";
        m_at += 2;
        return nullptr;
    }

    // One well-formed UTF-8 sequence: no stray continuation byte, no overlong form, no surrogate,
    // nothing past U+10FFFF.
    const char *utf8()
    {
        const uchar lead = at(m_at);
        int length = 0;
        uchar low = 0x80, high = 0xBF;
        // The narrowed second-byte ranges refuse overlong forms (E0 below A0, F0 below 90),
        // surrogates (ED above 9F) and code points past U+10FFFF (F4 above 8F); C0, C1 and F5
        // onward never start a sequence.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return "a byte that is not UTF-8";
        }
        for (int i = 1; i < length; ++i) {
            const uchar next = at(m_at + i);
            // Later bytes must be continuations 80 to BF; running past the end reads 0 and fails.
            if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
                return "a byte that is not UTF-8";
        }
        m_at += length;
        return nullptr;
    }

    const QByteArray &m_bytes;
    qsizetype m_at = 0;
};

} // namespace

Result<QJsonValue, JsonError> parseJsonDocument(const QByteArray &bytes)
{
    // Offsets from the scan are byte offsets into the input, as Qt's are.
    if (const auto violation = StrictJsonScan(bytes).firstViolation()) {
        return JsonError{JsonError::Code::dataCorrupted, {},
                         QStringLiteral("not valid JSON (%1 at offset %2)").arg(QLatin1String(violation->second)).arg(violation->first)};
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return JsonError{JsonError::Code::dataCorrupted, {},
                         QStringLiteral("not valid JSON (%1 at offset %2)")
                             .arg(parseError.errorString())
                             .arg(parseError.offset)};
    }
    if (document.isArray())
        return QJsonValue(document.array());
    if (document.isObject())
        return QJsonValue(document.object());
    // Top-level scalars are refused.
    return JsonError{JsonError::Code::dataCorrupted, {}, QStringLiteral("not a JSON object or array")};
}

QJsonValue parseJsonFragment(const QByteArray &text)
{
    // Wrapped in an array, so that scalars parse as well as objects and arrays.
    return QJsonDocument::fromJson('[' + text + ']').array().at(0);
}

namespace {

const char hexDigits[] = "0123456789abcdef";

void appendUnicodeEscape(QByteArray &out, char16_t unit)
{
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hexDigits[(unit >> shift) & 0xf];
}

// Text without lone surrogates, as escaped UTF-8.
void appendEscapedUtf8(QByteArray &out, QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Bytes of multi-byte sequences are all at least 0x80, so they pass as part of the run,
        // and runs are copied in one append.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(utf8.constData() + runStart, i - runStart);
        runStart = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            appendUnicodeEscape(out, c);
        }
    }
    out.append(utf8.constData() + runStart, utf8.size() - runStart);
}

// A surrogate that is not half of a pair.
bool isLoneSurrogate(QStringView text, qsizetype i)
{
    // A high surrogate is lone at the end or before a non-low unit; a low one at the start or
    // after a non-high unit.
    const QChar c = text[i];
    if (c.isHighSurrogate())
        return i + 1 == text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
}

} // namespace

void appendJsonString(QByteArray &out, QStringView text)
{
    out += '"';
    // The reader accepts an escaped lone surrogate, which UTF-8 cannot carry: it goes back out as
    // the same escape, so that a value read is always written back unchanged.
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLoneSurrogate(text, i))
            continue;
        appendEscapedUtf8(out, text.mid(runStart, i - runStart));
        appendUnicodeEscape(out, text[i].unicode());
        runStart = i + 1;
    }
    appendEscapedUtf8(out, text.mid(runStart));
    out += '"';
}

void JsonWriter::beginField(const char *key)
{
    // m_empty tracks whether the current object has a field yet, so every field but the first is
    // preceded by a comma.
    if (!m_empty)
        m_out += ',';
    m_empty = false;
    // Keys are the records' field names, plain identifiers that need no escaping.
    m_out += '"';
    m_out += key;
    m_out += "\":";
}

void JsonCodec<double>::write(double value, QByteArray &out)
{
    // NaN and infinities have no JSON form and become null; the shortest form reads back as the
    // same double.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

void JsonCodec<QUuid>::write(const QUuid &value, QByteArray &out)
{
    // The same text as uuidText; hex digits and hyphens need no escaping.
    out += '"' + value.toByteArray(QUuid::WithoutBraces).toUpper() + '"';
}

} // namespace lumerant
