/*
 * Exercises the JSON layer: a type opts in with a static readJson and a writeJson that name each
 * key as required, optional or lenient, and encodeJson and decodeJson carry it through nested
 * lists and records. A fault anywhere fails the whole decoded value with a JsonError whose code
 * says what was wrong and whose path locates the value, as in "[1].items[0].name". The remaining
 * tests pin the text form of each value kind, the writer's compact output, a parser that refuses
 * numbers, escapes and UTF-8 that Qt's own parser would let through, and the conversion of
 * snake_case keys.
 */
#include <gtest/gtest.h>

#include <limits>

#include <QJsonDocument>

#include "base/Json.h"

namespace lumerant {

// An enum written as text through the RawValues table below.
enum class Flavour { plain, fancy };

template <>
struct RawValues<Flavour>
{
    // Raw strings need not match the enumerator names, and reading compares them exactly, so
    // "Plain" fails as dataCorrupted.
    static constexpr std::array cases{std::pair{Flavour::plain, "plain"}, std::pair{Flavour::fancy, "fancy-one"}};
};

namespace {

struct Item
{
    QString name;
    std::optional<double> score;

    // A required key that is missing, null or of the wrong JSON type fails the decode with the
    // codes in the failure rows; an optional one reads as nullopt when missing or null.
    static Item readJson(JsonReader &reader)
    {
        Item item;
        item.name = reader.required<QString>("name");
        item.score = reader.optional<double>("score");
        return item;
    }
    void writeJson(JsonWriter &writer) const
    {
        writer.required("name", name);
        // A nullopt score is left out of the object, and so is a NaN or infinite one (see the test
        // at 624).
        writer.optional("score", score);
    }
    bool operator==(const Item &) const = default;
};

// One field for each value form the codec handles; read and write use the same keys, so a round
// trip can be checked with the defaulted equality.
struct Sample
{
    QUuid id;
    QDateTime when;
    qint64 count = 0;
    bool flag = false;
    Flavour flavour = Flavour::plain;
    QList<Item> items;
    std::optional<QByteArray> blob;
    std::optional<Flavour> extra;
    std::optional<QStringList> tags;
    Flavour lenientFlavour = Flavour::plain;

    static Sample readJson(JsonReader &reader)
    {
        Sample sample;
        sample.id = reader.required<QUuid>("id");
        sample.when = reader.required<QDateTime>("when");
        sample.count = reader.required<qint64>("count");
        sample.flag = reader.required<bool>("flag");
        sample.flavour = reader.required<Flavour>("flavour");
        sample.items = reader.required<QList<Item>>("items");
        sample.blob = reader.optional<QByteArray>("blob");
        sample.extra = reader.optional<Flavour>("extra");
        sample.tags = reader.optional<QStringList>("tags");
        // Falls back to plain on any fault in this key, a wrong string, a wrong type or null,
        // instead of failing the record.
        sample.lenientFlavour = reader.lenient<Flavour>("lenientFlavour", Flavour::plain);
        return sample;
    }
    void writeJson(JsonWriter &writer) const
    {
        writer.required("id", id);
        writer.required("when", when);
        writer.required("count", count);
        writer.required("flag", flag);
        writer.required("flavour", flavour);
        writer.required("items", items);
        writer.optional("blob", blob);
        writer.optional("extra", extra);
        writer.optional("tags", tags);
        // Always written, although reading accepts a document without it: the valid sample below
        // has no such key.
        writer.required("lenientFlavour", lenientFlavour);
    }
    bool operator==(const Sample &) const = default;
};

// Holds every required key and none of the optional or lenient ones; the failure tests alter one
// key of a copy of it.
const char *const validSample = R"({"id":"0b5e2c1a-9f3d-4e2b-8a71-3c4d5e6f7a8b","when":"2024-05-01T12:34:56Z",
    "count":3,"flag":true,"flavour":"fancy-one","items":[{"name":"a"},{"name":"b","score":0.5}]})";

QJsonObject validObject()
{
    return QJsonDocument::fromJson(validSample).object();
}

} // namespace

TEST(Json, RoundTripsEveryValueFormAndLeavesAbsentOptionalsOut)
{
    Sample sample;
    sample.id = QUuid::createUuid();
    // Whole seconds, because the writer drops fractions of a second (see the test at 606).
    sample.when = QDateTime::fromSecsSinceEpoch(1'714'566'896, Qt::UTC);
    // The most negative 64-bit value checks that integers keep their full range.
    sample.count = std::numeric_limits<qint64>::min();
    sample.flavour = Flavour::fancy;
    // The second name mixes non-ASCII, a slash and a quote; its nullopt score must be left out and
    // still read back as nullopt.
    sample.items = {Item{QStringLiteral("x"), 0.25}, Item{QStringLiteral("ü/\""), std::nullopt}};
    // Bytes with a NUL and a high byte are written as base64 text.
    sample.blob = QByteArray("\0\xff\x10", 3);
    // An empty list is not the same as an absent one: it is written as [] and reads back empty
    // rather than nullopt.
    sample.tags = QStringList{};

    const QByteArray bytes = encodeJson(sample);
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    // Compact output: no newlines anywhere.
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_FALSE(object.contains(QStringLiteral("extra")));
    // The writer gives the UUID without braces and in upper case.
    EXPECT_EQ(object.value(QStringLiteral("id")).toString(), sample.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(object.value(QStringLiteral("flavour")).toString(), QStringLiteral("fancy-one"));
    EXPECT_EQ(object.value(QStringLiteral("blob")).toString(), QStringLiteral("AP8Q"));
    // Absent optionals are left out, never written as null.
    EXPECT_FALSE(bytes.contains("null"));

    const auto decoded = decodeJson<Sample>(bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error().description().toStdString();
    EXPECT_EQ(decoded.value(), sample);
}

TEST(Json, TextAndNumbersSurviveTheWriterExactly)
{
    QString controls;
    // All 32 control characters, each of which must be escaped to be valid JSON.
    for (char16_t c = 0; c < 0x20; ++c)
        controls += QChar(c);
    const QStringList texts{controls, QStringLiteral("quote \" backslash \\ slash /"),
                            QStringLiteral("\u00e9\u6f22\U0001F600\u007f"), QString()};
    const QByteArray encoded = encodeJson(texts);
    // Qt's own parser must also accept the output and see the same number of strings.
    EXPECT_EQ(QJsonDocument::fromJson(encoded).array().toVariantList().size(), texts.size());
    const auto decoded = decodeJson<QStringList>(encoded);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), texts);

    // Doubles must come back bit for bit, including the largest finite one and a very small one.
    const QList<double> numbers{0.1, -2.5, 1e-300, 1.7976931348623157e308, 0.875, 3.0};
    const auto decodedNumbers = decodeJson<QList<double>>(encodeJson(numbers));
    ASSERT_TRUE(decodedNumbers.ok());
    EXPECT_EQ(decodedNumbers.value(), numbers);
    // Both 64-bit extremes must survive exactly, which a path through a double could not give for
    // the maximum.
    const QList<qint64> integers{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), 0};
    EXPECT_EQ(decodeJson<QList<qint64>>(encodeJson(integers)).value(), integers);
}

TEST(Json, MissingOrNullOptionalsReadAbsentAndUnknownKeysAreIgnored)
{
    QJsonObject object = validObject();
    // Null for an optional key reads the same as a missing key.
    object.insert(QStringLiteral("blob"), QJsonValue::Null);
    // Keys the type does not read are ignored rather than refused.
    object.insert(QStringLiteral("somethingElse"), QStringLiteral("ignored"));
    const auto decoded = decodeJsonValue<Sample>(object);
    ASSERT_TRUE(decoded.ok()) << decoded.error().description().toStdString();
    EXPECT_EQ(decoded.value().blob, std::nullopt);
    EXPECT_EQ(decoded.value().extra, std::nullopt);
    // The sample's lower-case UUID text reads as the same id as the upper-case form.
    EXPECT_EQ(decoded.value().id, QUuid::fromString(QStringLiteral("0B5E2C1A-9F3D-4E2B-8A71-3C4D5E6F7A8B")));
    // After a round trip the null blob is gone from the object, not written back as null.
    EXPECT_FALSE(encodeJsonValue(decoded.value()).toObject().contains(QStringLiteral("blob")));
}

TEST(Json, LenientKeyFallsBackOnAnyFailureWithoutFailingTheRecord)
{
    // A string that matches no case, a number and null each fall back to the default.
    for (const QJsonValue &value : {QJsonValue(QStringLiteral("nope")), QJsonValue(3), QJsonValue(QJsonValue::Null)}) {
        QJsonObject object = validObject();
        object.insert(QStringLiteral("lenientFlavour"), value);
        const auto decoded = decodeJsonValue<Sample>(object);
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(decoded.value().lenientFlavour, Flavour::plain);
    }
    QJsonObject object = validObject();
    object.insert(QStringLiteral("lenientFlavour"), QStringLiteral("fancy-one"));
    // A valid string is still used, so the fallback is not applied to good values.
    EXPECT_EQ(decodeJsonValue<Sample>(object).value().lenientFlavour, Flavour::fancy);
}

// One way to break a record: the key to change, its new value, and the error code and path the
// decode must report.
struct FailureRow
{
    // Becomes the generated test's name through the lambda at the end of the instantiation.
    const char *name;
    const char *key;
    QJsonValue value; // Undefined removes the key
    JsonError::Code code;
    const char *path;
};

class JsonFailure : public ::testing::TestWithParam<FailureRow>
{
};

TEST_P(JsonFailure, FailsTheWholeRecordWithCodeAndPath)
{
    const FailureRow &row = GetParam();
    QJsonObject object = validObject();
    if (row.value.isUndefined())
        object.remove(QLatin1String(row.key));
    else
        object.insert(QLatin1String(row.key), row.value);
    // A valid record comes first, so every path in the rows starts at index [1]: the path counts
    // positions in the array.
    const auto decoded = decodeJsonValue<QList<Sample>>(QJsonArray{validObject(), object});
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().code, row.code) << decoded.error().description().toStdString();
    EXPECT_EQ(decoded.error().path, QString::fromLatin1(row.path));
}

using Code = JsonError::Code;
// Codes follow one rule: a missing key gives keyNotFound, null where a value is required gives
// valueNotFound, the wrong JSON type gives typeMismatch, and the right type with content that
// cannot be used gives dataCorrupted. Examples are a fractional count, 1e19 (above the 64-bit
// maximum of about 9.22e18), an enum case that does not match, a UUID with braces or without
// hyphens, a fractional or zone-less or impossible date, and bad base64. Nested faults extend the
// path with ".key" and "[index]".
INSTANTIATE_TEST_SUITE_P(
    Rows, JsonFailure,
    ::testing::Values(
        FailureRow{"missingRequired", "count", QJsonValue(QJsonValue::Undefined), Code::keyNotFound, "[1].count"},
        FailureRow{"nullRequired", "flag", QJsonValue(QJsonValue::Null), Code::valueNotFound, "[1].flag"},
        FailureRow{"boolAsNumber", "flag", QJsonValue(1), Code::typeMismatch, "[1].flag"},
        FailureRow{"numberAsText", "count", QJsonValue(QStringLiteral("3")), Code::typeMismatch, "[1].count"},
        FailureRow{"fractionalInteger", "count", QJsonValue(2.5), Code::dataCorrupted, "[1].count"},
        FailureRow{"integerOutOfRange", "count", QJsonValue(1e19), Code::dataCorrupted, "[1].count"},
        FailureRow{"enumCase", "flavour", QJsonValue(QStringLiteral("Plain")), Code::dataCorrupted, "[1].flavour"},
        FailureRow{"badOptionalEnum", "extra", QJsonValue(QStringLiteral("x")), Code::dataCorrupted, "[1].extra"},
        FailureRow{"optionalWrongType", "tags", QJsonValue(QStringLiteral("a")), Code::typeMismatch, "[1].tags"},
        FailureRow{"bracedUuid", "id", QJsonValue(QStringLiteral("{0b5e2c1a-9f3d-4e2b-8a71-3c4d5e6f7a8b}")),
                   Code::dataCorrupted, "[1].id"},
        FailureRow{"shortUuid", "id", QJsonValue(QStringLiteral("0b5e2c1a9f3d4e2b8a713c4d5e6f7a8b")),
                   Code::dataCorrupted, "[1].id"},
        FailureRow{"fractionalDate", "when", QJsonValue(QStringLiteral("2024-05-01T12:34:56.5Z")),
                   Code::dataCorrupted, "[1].when"},
        FailureRow{"dateWithoutZone", "when", QJsonValue(QStringLiteral("2024-05-01T12:34:56")), Code::dataCorrupted,
                   "[1].when"},
        FailureRow{"impossibleDate", "when", QJsonValue(QStringLiteral("2024-02-30T12:34:56Z")), Code::dataCorrupted,
                   "[1].when"},
        FailureRow{"badBase64", "blob", QJsonValue(QStringLiteral("AP8")), Code::dataCorrupted, "[1].blob"},
        FailureRow{"base64Garbage", "blob", QJsonValue(QStringLiteral("A*8Q")), Code::dataCorrupted, "[1].blob"},
        FailureRow{"nestedMissing", "items", QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("name"), 1}}}),
                   Code::typeMismatch, "[1].items[0].name"},
        FailureRow{"nullElement", "items", QJsonValue(QJsonArray{QJsonValue::Null}), Code::valueNotFound,
                   "[1].items[0]"},
        FailureRow{"nestedNotObject", "items", QJsonValue(QJsonArray{QStringLiteral("x")}), Code::typeMismatch,
                   "[1].items[0]"}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(Json, DocumentLevelFailures)
{
    // Truncated or empty text is dataCorrupted, while well-formed JSON of the wrong top-level kind
    // is typeMismatch.
    EXPECT_EQ(decodeJson<Sample>("{\"id\": ").error().code, JsonError::Code::dataCorrupted);
    EXPECT_EQ(decodeJson<Sample>("").error().code, JsonError::Code::dataCorrupted);
    EXPECT_EQ(decodeJson<Sample>("[]").error().code, JsonError::Code::typeMismatch);
    EXPECT_EQ(decodeJson<QList<Sample>>("{}").error().code, JsonError::Code::typeMismatch);
    // An empty array is a valid empty list.
    EXPECT_TRUE(decodeJson<QList<Sample>>("[]").ok());
}

// Whatever the reader accepts, the writer gives back unchanged, so a save never alters a value it
// did not touch.
TEST(Json, EveryAcceptedStringIsWrittenBackAsTheSameValue)
{
    // Escaped surrogates that are unpaired, reversed, or next to a valid pair; each decoded string
    // is encoded and decoded again and must compare equal.
    const QByteArray documents[] = {
        R"(["\ud800"])", R"(["a\udfffb"])", R"(["\udc00\ud800"])", R"(["\ud83d\ude00 \ud83d"])",
        R"(["\u0000\u001f"])",
    };
    for (const QByteArray &document : documents) {
        const auto decoded = decodeJson<QStringList>(document);
        ASSERT_TRUE(decoded.ok()) << document.constData();
        const auto again = decodeJson<QStringList>(encodeJson(decoded.value()));
        ASSERT_TRUE(again.ok()) << encodeJson(decoded.value()).constData();
        EXPECT_EQ(again.value(), decoded.value()) << document.constData();
    }
}

TEST(Json, RawControlCharactersInsideStringsAreRefused)
{
    // Raw control bytes inside a string, newline and tab included, are refused as dataCorrupted.
    for (const char control : {'\x01', '\n', '\t', '\x1f'}) {
        const QByteArray document = QByteArray("[\"a") + control + "b\"]";
        const auto decoded = decodeJson<QStringList>(document);
        ASSERT_FALSE(decoded.ok()) << int(control);
        EXPECT_EQ(decoded.error().code, JsonError::Code::dataCorrupted);
    }
    // Between tokens they are white space.
    EXPECT_TRUE(decodeJson<QStringList>("[\n\t\"a\\\"\\\\\",\r\n\"b\"]").ok());
}

TEST(Json, DatesAreWrittenInUtcWithWholeSecondsAndReadWithOffsets)
{
    // A +9 h offset with 789 ms: the text is converted to UTC and cut to whole seconds.
    const QDateTime local(QDate(2024, 5, 1), QTime(21, 34, 56, 789), Qt::OffsetFromUTC, 9 * 3600);
    EXPECT_EQ(JsonForms::dateText(local), QStringLiteral("2024-05-01T12:34:56Z"));
    // A numeric offset is accepted on reading and converted, so 21:34:56+09:00 reads as 12:34:56
    // UTC.
    const auto parsed = JsonForms::parseDate(u"2024-05-01T21:34:56+09:00");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->toSecsSinceEpoch(), QDateTime(QDate(2024, 5, 1), QTime(12, 34, 56), Qt::UTC).toSecsSinceEpoch());
}

TEST(Json, WholeNumbersOnly)
{
    // Doubles with no fractional part count as integers (3.0 gives 3), others give nullopt, and
    // 2^62 comes through exactly.
    EXPECT_EQ(JsonForms::integer(QJsonValue(0)), 0);
    EXPECT_EQ(JsonForms::integer(QJsonValue(1)), 1);
    EXPECT_EQ(JsonForms::integer(QJsonValue(3.0)), 3);
    EXPECT_EQ(JsonForms::integer(QJsonValue(-0.5)), std::nullopt);
    EXPECT_EQ(JsonForms::integer(QJsonValue(qint64(1) << 62)), qint64(1) << 62);
}

TEST(Json, NonFiniteOptionalNumbersAreLeftOut)
{
    for (const double score : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        // NaN and infinity have no JSON form, so the optional key is left out.
        const QJsonObject object = encodeJsonValue(Item{QStringLiteral("x"), score}).toObject();
        EXPECT_FALSE(object.contains(QStringLiteral("score")));
    }
}

TEST(Json, SnakeCaseKeys)
{
    // Each underscore between letters is dropped and the next letter upper-cased, and the rest of
    // a split key is lower-cased ("BYTE_SIZE" gives "byteSize"). Leading and trailing underscores
    // stay ("_private_key_" gives "_privateKey_"), a run of underscores acts as one ("a__b" gives
    // "aB"), and keys with no inner underscore, all-underscore keys and the empty key are
    // unchanged.
    const std::pair<const char *, const char *> rows[] = {
        {"created_at", "createdAt"},   {"download_path", "downloadPath"}, {"downloadPath", "downloadPath"},
        {"id", "id"},                  {"BYTE_SIZE", "byteSize"},        {"_private_key_", "_privateKey_"},
        {"a__b", "aB"},                {"__", "__"},                     {"", ""},
        {"_leading", "_leading"},
    };
    for (const auto &[input, expected] : rows)
        EXPECT_EQ(convertFromSnakeCase(QString::fromLatin1(input)), QString::fromLatin1(expected)) << input;

    // Keys are converted at every depth through arrays and objects; values are left as they are.
    const QJsonValue converted = convertKeysFromSnakeCase(
        QJsonArray{QJsonObject{{QStringLiteral("created_at"), QJsonArray{QJsonObject{{QStringLiteral("byte_size"), 1}}}}}});
    EXPECT_EQ(converted[0][QStringLiteral("createdAt")][0][QStringLiteral("byteSize")].toInt(), 1);
}


// Inputs Qt's parser lets through that JSON does not allow (from the public JSON test suite, and
// the same faults elsewhere in a value), with valid neighbours that must still read.
TEST(Json, OnlyJsonsOwnNumbersEscapesAndUtf8AreRead)
{
    // Each of these must fail as dataCorrupted, whether the fault is in a number, an escape, a key
    // or the raw bytes of a string.
    const QList<QByteArray> refused{
        "[1.]", "[-2.]", "[.5]", "[-.5]", "[.2e-3]", "[0.e1]", "[1.e5]", "[2.e+3]", "[2.e-3]", "[2.e3]",
        R"({"score":1.})", R"({"a":[0,.5]})",
        R"(["\x41"])", R"(["\x00"])", R"(["\a"])", R"(["\'"])", R"(["\uD800\uD800\x"])", R"(["\u12"])", R"(["\u12G4"])",
        QByteArray("[\"\\\0\"]", 6), "[\"\\\t\"]", "[\"\\\xe5\"]",
        "[\"\xff\"]", "[\"\xe9\"]", "[\"a\xc3\"]", "[\"\xc0\xaf\"]", "[\"\xed\xa0\x80\"]", "[\"\xf4\x90\x80\x80\"]",
        "[\"\x80\"]", R"({"key\q":1})",
    };
    for (const QByteArray &document : refused) {
        const auto parsed = parseJsonDocument(document);
        ASSERT_FALSE(parsed.ok()) << document.toHex(' ').constData();
        EXPECT_EQ(parsed.error().code, JsonError::Code::dataCorrupted);
    }
    // Minus zero, exponents with either case and a sign, integers longer than 64 bits, every legal
    // escape including an escaped lone surrogate, multi-byte UTF-8, and strings that only look
    // like bad numbers or escapes must all be read.
    const QList<QByteArray> accepted{
        "[0]", "[-0]", "[1.0]", "[-0.5e-3]", "[1E+2]", "[10e0]", "[123456789012345678901234567890]",
        R"(["\"\\\/\b\f\n\r\t\u00e9\uD83D\uDE00\ud800"])", "[\"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf\"]",
        R"({"a.b":"1.","e":"\\x41"})", "[true,false,null]",
    };
    for (const QByteArray &document : accepted)
        EXPECT_TRUE(parseJsonDocument(document).ok()) << document.constData();
}

// Every document this application writes reads back: its numbers, texts and keys.
TEST(Json, WhatTheWriterWritesIsRead)
{
    // Includes minus zero, the smallest subnormal, 1e21 and a value just below 1, so the text
    // JsonCodec<double>::write appends to out must read back exactly.
    const QList<double> numbers{0.0, -0.0, 0.1, -2.5, 1e-7, 1.5e300, 4.9e-324, 1e21, 123456789.125, 0.9999999999999999};
    for (const double number : numbers) {
        QByteArray out;
        JsonCodec<double>::write(number, out);
        const auto decoded = decodeJson<QList<double>>("[" + out + "]");
        ASSERT_TRUE(decoded.ok()) << out.constData();
        EXPECT_EQ(decoded.value().first(), number) << out.constData();
    }
    const QStringList texts{QStringLiteral("plain"), QStringLiteral("quote \" backslash \\ slash /"),
                            QString::fromUtf8("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"), QStringLiteral("\u0000\u0001\u001f\u007f"),
                            QString(QChar(0xD800)) + QStringLiteral("lone")};
    const auto decoded = decodeJson<QStringList>(encodeJson(texts));
    ASSERT_TRUE(decoded.ok()) << encodeJson(texts).constData();
    EXPECT_EQ(decoded.value(), texts);
}

} // namespace lumerant
