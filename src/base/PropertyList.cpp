/*
 * Reads an XML property list whose root is a dictionary into a QVariantMap. Reader walks the
 * document with a QXmlStreamReader: document() checks the plist and dict root, value() dispatches
 * on each element's name, and dictionary() and array() recurse through value() with a growing
 * depth. Every helper returns nothing on the first malformed piece, and that failure travels up,
 * so a partly bad file never gives a partial map.
 */
#include "base/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QVariantList>
#include <QXmlStreamReader>

namespace lumerant::PropertyList {

namespace {

// readDictionaryFile() refuses files larger than 1 MiB.
constexpr qint64 maximumFileBytes = 1024 * 1024;
// The root dictionary is at depth 0; containers nested more than 32 levels below it fail the read.
constexpr int maximumDepth = 32;

class Reader
{
public:
    explicit Reader(const QByteArray &xml) : m_xml(xml) {}

    std::optional<QVariantMap> document()
    {
        if (!nextElement() || m_xml.name() != QLatin1String("plist"))
            return std::nullopt;
        if (!nextElement() || m_xml.name() != QLatin1String("dict"))
            return std::nullopt;
        std::optional<QVariant> root = value(0);
        if (!root)
            return std::nullopt;
        // Only the closing </plist> and the end of the document may follow.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            // After the root, any further element fails the read, as does a declaration that
            // unsafe() rejects.
            if (m_xml.isStartElement() || unsafe())
                return std::nullopt;
        }
        if (m_xml.hasError())
            return std::nullopt;
        return root->toMap();
    }

private:
    // A DOCTYPE that declares entities or has an internal subset fails the read, so no entity ever
    // gets expanded.
    bool unsafe() const { return m_xml.isDTD() && (!m_xml.entityDeclarations().isEmpty() || m_xml.text().contains(u'[')); }

    // Moves to the next start element; false at an end element, the end or an error.
    bool nextElement()
    {
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (unsafe())
                return false;
            if (m_xml.isStartElement())
                return true;
            if (m_xml.isEndElement())
                return false;
            // Stray non-whitespace text between elements makes the structure invalid.
            if (m_xml.isCharacters() && !m_xml.isWhitespace())
                return false;
        }
        return false;
    }

    // Reads the value whose start element is current, up to and including its end element.
    std::optional<QVariant> value(int depth)
    {
        if (depth > maximumDepth)
            return std::nullopt;
        const QString name = m_xml.name().toString();
        if (name == QLatin1String("dict"))
            return dictionary(depth);
        if (name == QLatin1String("array"))
            return array(depth);
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const bool flag = name == QLatin1String("true");
            // A true or false element must be empty, as in <true/>; any text inside fails the
            // read.
            if (!m_xml.readElementText().isEmpty() || m_xml.hasError())
                return std::nullopt;
            return QVariant(flag);
        }
        const QString text = m_xml.readElementText();
        if (m_xml.hasError())
            return std::nullopt;
        if (name == QLatin1String("string"))
            return QVariant(text);
        if (name == QLatin1String("integer")) {
            bool ok = false;
            // The text is trimmed first, so " 42 " reads as 42; toLongLong fails on a fraction or
            // a number beyond the 64-bit range.
            const qint64 number = text.trimmed().toLongLong(&ok);
            return ok ? std::optional<QVariant>(QVariant(number)) : std::nullopt;
        }
        if (name == QLatin1String("real")) {
            bool ok = false;
            const double number = text.trimmed().toDouble(&ok);
            return ok ? std::optional<QVariant>(QVariant(number)) : std::nullopt;
        }
        if (name == QLatin1String("data")) {
            QByteArray compact = text.toLatin1();
            // Property lists wrap Base64 across lines and indent it, so all whitespace is removed
            // before strict decoding.
            compact.replace(' ', "").replace('\n', "").replace('\t', "").replace('\r', "");
            auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
            return decoded ? std::optional<QVariant>(QVariant(*decoded)) : std::nullopt;
        }
        if (name == QLatin1String("date")) {
            const QDateTime date = QDateTime::fromString(text.trimmed(), Qt::ISODate);
            return date.isValid() ? std::optional<QVariant>(QVariant(date)) : std::nullopt;
        }
        // An element name outside the property-list types fails the read.
        return std::nullopt;
    }

    std::optional<QVariant> dictionary(int depth)
    {
        QVariantMap map;
        while (nextElement()) {
            // A dictionary alternates <key> and value elements; anything else in a key's place
            // fails. A key that appears twice keeps its later value.
            if (m_xml.name() != QLatin1String("key"))
                return std::nullopt;
            const QString key = m_xml.readElementText();
            if (m_xml.hasError() || !nextElement())
                return std::nullopt;
            std::optional<QVariant> item = value(depth + 1);
            if (!item)
                return std::nullopt;
            map.insert(key, *item);
        }
        // The loop stops at the dictionary's own end element, because value() consumes each child
        // up to its end; an XML error stops it too.
        if (m_xml.hasError() || !m_xml.isEndElement())
            return std::nullopt;
        return QVariant(map);
    }

    std::optional<QVariant> array(int depth)
    {
        QVariantList list;
        while (nextElement()) {
            std::optional<QVariant> item = value(depth + 1);
            if (!item)
                return std::nullopt;
            list.append(*item);
        }
        if (m_xml.hasError() || !m_xml.isEndElement())
            return std::nullopt;
        return QVariant(list);
    }

    QXmlStreamReader m_xml;
};

} // namespace

std::optional<QVariantMap> readDictionary(const QByteArray &xml)
{
    Reader reader(xml);
    return reader.document();
}

std::optional<QVariantMap> readDictionaryFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reading one byte more than the limit tells a file of exactly 1 MiB apart from a larger one
    // without reading it all.
    const QByteArray bytes = file.read(maximumFileBytes + 1);
    if (bytes.size() > maximumFileBytes)
        return std::nullopt;
    return readDictionary(bytes);
}

} // namespace lumerant::PropertyList
