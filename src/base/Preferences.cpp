/*
 * Keeps one domain's values in memory as a JSON object, loaded once by the constructor. Every
 * setter funnels into store(), which updates the object, rewrites the whole document through
 * write() and then emits changed. The typed readers check the stored JSON type and return nothing
 * on a mismatch. Dates and bytes are one-key tagged objects, which the typed readers and value()
 * recognise through tagged().
 */
#include "base/Preferences.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include "base/AppInfo.h"

namespace lumerant {
namespace {

// The keys of the one-key objects that mark a date or a bytes value; setDate()/setBytes() write
// them and date()/bytes() look for them.
const QString dateTag = QStringLiteral("date");
const QString dataTag = QStringLiteral("data");

QJsonObject readDocument(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Text that does not parse, or whose top level is an array, gives an empty object, so such a
    // document reads as having no keys.
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The one-key object {tag: text} that stands for a date or bytes value.
std::optional<QString> tagged(const QJsonValue &value, const QString &tag)
{
    const QJsonObject object = value.toObject();
    // A value that is no object becomes an empty object here, so it fails the size check; {"date":
    // "x", "other": 1} fails too.
    if (object.size() != 1 || !object.value(tag).isString())
        return std::nullopt;
    return object.value(tag).toString();
}

} // namespace

Preferences::Preferences(QString domain, QString folder, QObject *parent)
    : QObject(parent)
    , m_domain(std::move(domain))
    , m_folder(std::move(folder))
    , m_values(readDocument(filePath()))
{
}

Preferences &Preferences::standard()
{
    // Created on first use and never deleted, so the reference stays valid for the rest of the
    // process.
    static Preferences *preferences = new Preferences(
        AppInfo::current().bundleIdentifier().value_or(QStringLiteral("com.talverin.lumerant")));
    return *preferences;
}

QString Preferences::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Lumerant");
}

QString Preferences::filePath() const
{
    return m_folder + QLatin1Char('/') + m_domain + QStringLiteral(".json");
}

std::optional<QString> Preferences::string(const QString &key) const
{
    const QJsonValue value = m_values.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<bool> Preferences::boolean(const QString &key) const
{
    const QJsonValue value = m_values.value(key);
    return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
}

std::optional<qint64> Preferences::integer(const QString &key) const
{
    const QJsonValue value = m_values.value(key);
    // JSON keeps every number as a double, so an integer is any number that is whole.
    if (!value.isDouble())
        return std::nullopt;
    // toInteger() answers its fallback for a fraction or a number beyond the 64-bit range; two
    // different fallbacks tell that apart from a stored 0 or 1.
    const qint64 whole = value.toInteger(0);
    // For 2.5 the two calls answer 0 and 1, which differ, so the key reads as no integer; for a
    // stored 7 both answer 7.
    if (whole != value.toInteger(1))
        return std::nullopt;
    return whole;
}

std::optional<double> Preferences::real(const QString &key) const
{
    const QJsonValue value = m_values.value(key);
    return value.isDouble() ? std::optional(value.toDouble()) : std::nullopt;
}

std::optional<QDateTime> Preferences::date(const QString &key) const
{
    const auto text = tagged(m_values.value(key), dateTag);
    if (!text)
        return std::nullopt;
    // Reads the form setDate() writes; a tagged text that is no valid date gives nothing.
    const QDateTime date = QDateTime::fromString(*text, Qt::ISODateWithMs);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

std::optional<QByteArray> Preferences::bytes(const QString &key) const
{
    const auto text = tagged(m_values.value(key), dataTag);
    if (!text)
        return std::nullopt;
    // Strict decoding: any character outside the Base64 alphabet or bad padding gives nothing
    // instead of partial bytes.
    auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? std::optional(*decoded) : std::nullopt;
}

QVariant Preferences::value(const QString &key) const
{
    // Tagged objects are tried first so that dates and bytes come back as QDateTime and
    // QByteArray; an object that fails both checks falls through as a plain map.
    if (const auto asDate = date(key))
        return *asDate;
    if (const auto asBytes = bytes(key))
        return *asBytes;
    return m_values.value(key).toVariant();
}

void Preferences::setString(const QString &key, const QString &value)
{
    store(key, value);
}

void Preferences::setBoolean(const QString &key, bool value)
{
    store(key, value);
}

void Preferences::setInteger(const QString &key, qint64 value)
{
    store(key, value);
}

void Preferences::setReal(const QString &key, double value)
{
    store(key, value);
}

void Preferences::setDate(const QString &key, const QDateTime &value)
{
    // Converted to UTC first, so the stored text carries the same instant whatever the time zone
    // of `value`.
    store(key, QJsonObject{{dateTag, value.toUTC().toString(Qt::ISODateWithMs)}});
}

void Preferences::setBytes(const QString &key, const QByteArray &value)
{
    store(key, QJsonObject{{dataTag, QString::fromLatin1(value.toBase64())}});
}

bool Preferences::setValue(const QString &key, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString: setString(key, value.toString()); return true;
    case QMetaType::Bool: setBoolean(key, value.toBool()); return true;
    // Int, UInt and LongLong are all stored as 64-bit integers; ULongLong is not listed and falls
    // to the default, returning false.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong: setInteger(key, value.toLongLong()); return true;
    case QMetaType::Double: setReal(key, value.toDouble()); return true;
    case QMetaType::QDateTime: setDate(key, value.toDateTime()); return true;
    case QMetaType::QByteArray: setBytes(key, value.toByteArray()); return true;
    default: return false;
    }
}

void Preferences::remove(const QString &key)
{
    // Removing an absent key neither rewrites the file nor emits changed.
    if (!m_values.contains(key))
        return;
    m_values.remove(key);
    write();
    Q_EMIT changed(key);
}

void Preferences::store(const QString &key, const QJsonValue &value)
{
    // Replaces any earlier value, whatever its type.
    m_values.insert(key, value);
    write();
    Q_EMIT changed(key);
}

void Preferences::write()
{
    QDir().mkpath(m_folder);
    // QSaveFile writes to a temporary file and replaces the document only on commit(), so a failed
    // write leaves the previous file as it was.
    QSaveFile file(filePath());
    // The steps stop at the first failure; the in-memory values keep the change either way, so
    // readers see it even when the file does not.
    m_lastWriteSucceeded = file.open(QIODevice::WriteOnly)
                           && file.write(QJsonDocument(m_values).toJson(QJsonDocument::Compact)) >= 0
                           && file.commit();
}

} // namespace lumerant
