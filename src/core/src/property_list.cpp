#include "core/property_list.h"

#include <QDateTime>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <cmath>
#include <cstring>
#include <vector>

namespace Core::PropertyList {
namespace {

// Property-list dates count seconds from the first instant of 2001 in UTC.
const qint64 referenceEpochMs = 978307200000LL;
constexpr int maximumDepth = 64;
// Shared references can make a tiny file describe an enormous tree; decoding stops
// after this many objects.
constexpr int maximumDecodedObjects = 1 << 20;

quint64 readBigEndian(const char *data, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(data[i]);
    return value;
}

class BinaryReader
{
public:
    explicit BinaryReader(const QByteArray &bytes) : m_bytes(bytes) {}

    Result<QVariant> read()
    {
        if (m_bytes.size() < 8 + 32 || !m_bytes.startsWith("bplist00"))
            return fail(QStringLiteral("not a binary property list"));
        const char *trailer = m_bytes.constData() + m_bytes.size() - 32;
        m_offsetSize = quint8(trailer[6]);
        m_refSize = quint8(trailer[7]);
        m_objectCount = readBigEndian(trailer + 8, 8);
        const quint64 top = readBigEndian(trailer + 16, 8);
        m_tableOffset = readBigEndian(trailer + 24, 8);
        const quint64 limit = quint64(m_bytes.size()) - 32;
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 ||
            m_objectCount == 0 || top >= m_objectCount || m_tableOffset < 8 ||
            m_tableOffset > limit || m_objectCount > (limit - m_tableOffset) / m_offsetSize)
            return fail(QStringLiteral("malformed property-list trailer"));
        bool ok = true;
        QVariant value = object(top, 0, ok);
        if (!ok)
            return fail(QStringLiteral("malformed property-list object"));
        return value;
    }

private:
    bool objectOffset(quint64 index, quint64 &offset) const
    {
        if (index >= m_objectCount)
            return false;
        offset =
            readBigEndian(m_bytes.constData() + m_tableOffset + index * m_offsetSize, m_offsetSize);
        return offset >= 8 && offset < m_tableOffset;
    }

    bool has(quint64 position, quint64 size) const
    {
        return position <= m_tableOffset && size <= m_tableOffset - position;
    }

    // The count of an array, text, data or dictionary: in the marker's low bits, or in
    // a following integer object when those are all set.
    bool count(quint64 &position, int low, quint64 &result) const
    {
        if (low != 0xF) {
            result = quint64(low);
            return true;
        }
        if (!has(position, 1))
            return false;
        const quint8 marker = quint8(m_bytes[qsizetype(position)]);
        if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3)
            return false;
        const int size = 1 << (marker & 0x0F);
        if (!has(position + 1, quint64(size)))
            return false;
        result = readBigEndian(m_bytes.constData() + position + 1, size);
        position += 1 + quint64(size);
        return true;
    }

    QVariant object(quint64 index, int depth, bool &ok)
    {
        quint64 position = 0;
        if (depth > maximumDepth || ++m_decoded > maximumDecodedObjects ||
            !objectOffset(index, position)) {
            ok = false;
            return {};
        }
        const quint8 marker = quint8(m_bytes[qsizetype(position)]);
        const int low = marker & 0x0F;
        ++position;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09)
                return QVariant(marker == 0x09);
            break;
        case 0x1:
            return integer(position, low, ok);
        case 0x2:
            return real(position, low, ok);
        case 0x3:
            if (marker == 0x33 && has(position, 8)) {
                const quint64 bits = readBigEndian(m_bytes.constData() + position, 8);
                double seconds;
                std::memcpy(&seconds, &bits, sizeof seconds);
                if (std::isfinite(seconds) && std::fabs(seconds) < 1e12)
                    return QDateTime::fromMSecsSinceEpoch(referenceEpochMs + qint64(seconds * 1000),
                                                          QTimeZone::utc());
            }
            break;
        case 0x4:
        case 0x5:
        case 0x6:
            return bytesObject(marker >> 4, position, low, ok);
        case 0x8:
            if (has(position, quint64(low) + 1))
                return QVariant(qint64(readBigEndian(m_bytes.constData() + position, low + 1)));
            break;
        case 0xA:
            return array(position, low, depth, ok);
        case 0xD:
            return dictionary(position, low, depth, ok);
        default:
            break;
        }
        ok = false;
        return {};
    }

    QVariant integer(quint64 position, int low, bool &ok) const
    {
        if (low > 4 || !has(position, quint64(1) << low)) {
            ok = false;
            return {};
        }
        const int size = 1 << low;
        // Sixteen-byte integers hold the value in their low eight bytes.
        const char *data = m_bytes.constData() + position + (size == 16 ? 8 : 0);
        const quint64 bits = readBigEndian(data, size == 16 ? 8 : size);
        // One- to four-byte integers are unsigned and fit; eight bytes are two's complement.
        return QVariant(qint64(bits));
    }

    QVariant real(quint64 position, int low, bool &ok) const
    {
        if ((low != 2 && low != 3) || !has(position, quint64(1) << low)) {
            ok = false;
            return {};
        }
        if (low == 2) {
            const quint32 bits = quint32(readBigEndian(m_bytes.constData() + position, 4));
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return QVariant(double(value));
        }
        const quint64 bits = readBigEndian(m_bytes.constData() + position, 8);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return QVariant(value);
    }

    QVariant bytesObject(int kind, quint64 position, int low, bool &ok) const
    {
        quint64 length = 0;
        if (!count(position, low, length) || length > quint64(m_bytes.size())) {
            ok = false;
            return {};
        }
        const quint64 size = kind == 0x6 ? length * 2 : length;
        if (!has(position, size)) {
            ok = false;
            return {};
        }
        const char *data = m_bytes.constData() + position;
        if (kind == 0x4)
            return QByteArray(data, qsizetype(size));
        if (kind == 0x5)
            return QString::fromLatin1(data, qsizetype(size));
        QString text(qsizetype(length), Qt::Uninitialized);
        for (quint64 i = 0; i < length; ++i)
            text[qsizetype(i)] = QChar(char16_t(readBigEndian(data + 2 * i, 2)));
        return text;
    }

    bool references(quint64 &position, int low, quint64 &length, quint64 perEntry) const
    {
        return count(position, low, length) && length <= m_objectCount * perEntry &&
               has(position, length * perEntry * m_refSize);
    }

    quint64 reference(quint64 position) const
    {
        return readBigEndian(m_bytes.constData() + position, m_refSize);
    }

    QVariant array(quint64 position, int low, int depth, bool &ok)
    {
        quint64 length = 0;
        if (!references(position, low, length, 1)) {
            ok = false;
            return {};
        }
        QVariantList list;
        list.reserve(qsizetype(length));
        for (quint64 i = 0; i < length && ok; ++i)
            list.append(object(reference(position + i * m_refSize), depth + 1, ok));
        return list;
    }

    QVariant dictionary(quint64 position, int low, int depth, bool &ok)
    {
        quint64 length = 0;
        if (!references(position, low, length, 2)) {
            ok = false;
            return {};
        }
        QVariantMap map;
        for (quint64 i = 0; i < length && ok; ++i) {
            const QVariant key = object(reference(position + i * m_refSize), depth + 1, ok);
            const QVariant value =
                object(reference(position + (length + i) * m_refSize), depth + 1, ok);
            if (ok && key.typeId() != QMetaType::QString)
                ok = false;
            if (ok)
                map.insert(key.toString(), value);
        }
        return map;
    }

    const QByteArray &m_bytes;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_tableOffset = 0;
    int m_decoded = 0;
};

class XmlReader
{
public:
    explicit XmlReader(const QByteArray &bytes) : m_xml(bytes) {}

    Result<QVariant> read()
    {
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement()) {
                if (m_xml.name() != QLatin1String("plist"))
                    return fail(QStringLiteral("not a property list"));
                if (!nextElement())
                    break;
                bool ok = true;
                QVariant value = element(0, ok);
                if (ok && !m_xml.hasError())
                    return value;
                break;
            }
        }
        return fail(QStringLiteral("malformed XML property list"));
    }

private:
    bool nextElement()
    {
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement())
                return true;
            if (m_xml.isEndElement())
                return false;
        }
        return false;
    }

    QVariant element(int depth, bool &ok)
    {
        const QString name = m_xml.name().toString();
        if (depth > maximumDepth) {
            ok = false;
            return {};
        }
        if (name == QLatin1String("array"))
            return array(depth, ok);
        if (name == QLatin1String("dict"))
            return dictionary(depth, ok);
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            m_xml.skipCurrentElement();
            return QVariant(name == QLatin1String("true"));
        }
        const QString text = m_xml.readElementText();
        if (name == QLatin1String("string"))
            return text;
        if (name == QLatin1String("integer")) {
            const qint64 value = text.trimmed().toLongLong(&ok);
            return value;
        }
        if (name == QLatin1String("real")) {
            const double value = text.trimmed().toDouble(&ok);
            return value;
        }
        if (name == QLatin1String("data"))
            return QByteArray::fromBase64(text.toLatin1());
        if (name == QLatin1String("date")) {
            const QDateTime date = QDateTime::fromString(text.trimmed(), Qt::ISODate);
            ok = date.isValid();
            return date;
        }
        ok = false;
        return {};
    }

    QVariant array(int depth, bool &ok)
    {
        QVariantList list;
        while (ok && nextElement())
            list.append(element(depth + 1, ok));
        return list;
    }

    QVariant dictionary(int depth, bool &ok)
    {
        QVariantMap map;
        while (ok && nextElement()) {
            if (m_xml.name() != QLatin1String("key")) {
                ok = false;
                break;
            }
            const QString key = m_xml.readElementText();
            if (!nextElement()) {
                ok = false;
                break;
            }
            map.insert(key, element(depth + 1, ok));
        }
        return map;
    }

    QXmlStreamReader m_xml;
};

class BinaryWriter
{
public:
    bool add(const QVariant &value, quint64 &index)
    {
        index = m_objects.size();
        m_objects.emplace_back();
        switch (value.typeId()) {
        case QMetaType::Bool:
            m_objects[index].bytes = QByteArray(1, value.toBool() ? '\x09' : '\x08');
            return true;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
            m_objects[index].bytes = integer(value.toLongLong());
            return true;
        case QMetaType::Double: {
            QByteArray bytes(1, '\x23');
            const double real = value.toDouble();
            quint64 bits;
            std::memcpy(&bits, &real, sizeof bits);
            appendBigEndian(bytes, bits, 8);
            m_objects[index].bytes = bytes;
            return true;
        }
        case QMetaType::QString:
            m_objects[index].bytes = text(value.toString());
            return true;
        case QMetaType::QByteArray: {
            const QByteArray data = value.toByteArray();
            m_objects[index].bytes = header(0x4, quint64(data.size())) + data;
            return true;
        }
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            return addArray(value.toList(), index);
        case QMetaType::QVariantMap:
            return addDictionary(value.toMap(), index);
        default:
            return false;
        }
    }

    QByteArray finish(quint64 top) const
    {
        const int referenceSize = bytesFor(m_objects.size());
        QByteArray out("bplist00");
        std::vector<quint64> offsets;
        for (const Object &object : m_objects) {
            offsets.push_back(quint64(out.size()));
            out += object.bytes;
            for (quint64 reference : object.references)
                appendBigEndian(out, reference, referenceSize);
        }
        const quint64 tableOffset = quint64(out.size());
        const int offsetSize = bytesFor(tableOffset);
        for (quint64 offset : offsets)
            appendBigEndian(out, offset, offsetSize);
        out += QByteArray(6, '\0');
        out += char(offsetSize);
        out += char(referenceSize);
        appendBigEndian(out, m_objects.size(), 8);
        appendBigEndian(out, top, 8);
        appendBigEndian(out, tableOffset, 8);
        return out;
    }

private:
    // An object's own bytes, then (for arrays and dictionaries) the indexes of its
    // children, written once the number of objects fixes the reference size.
    struct Object
    {
        QByteArray bytes;
        std::vector<quint64> references;
    };

    static int bytesFor(quint64 value)
    {
        return value < 0x100 ? 1 : value < 0x10000 ? 2 : value < 0x100000000ULL ? 4 : 8;
    }

    static void appendBigEndian(QByteArray &out, quint64 value, int size)
    {
        for (int i = size - 1; i >= 0; --i)
            out += char((value >> (8 * i)) & 0xFF);
    }

    static QByteArray integer(qint64 value)
    {
        const int size = value < 0 ? 8 : bytesFor(quint64(value));
        QByteArray bytes(1, char(0x10 | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3)));
        appendBigEndian(bytes, quint64(value), size);
        return bytes;
    }

    static QByteArray header(int kind, quint64 length)
    {
        if (length < 15)
            return QByteArray(1, char((kind << 4) | int(length)));
        return QByteArray(1, char((kind << 4) | 0xF)) + integer(qint64(length));
    }

    static QByteArray text(const QString &value)
    {
        bool ascii = true;
        for (QChar c : value)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            return header(0x5, quint64(value.size())) + value.toLatin1();
        QByteArray bytes = header(0x6, quint64(value.size()));
        for (QChar c : value)
            appendBigEndian(bytes, c.unicode(), 2);
        return bytes;
    }

    bool addArray(const QVariantList &list, quint64 index)
    {
        std::vector<quint64> children;
        for (const QVariant &child : list) {
            quint64 childIndex = 0;
            if (!add(child, childIndex))
                return false;
            children.push_back(childIndex);
        }
        m_objects[index] = Object{header(0xA, quint64(list.size())), std::move(children)};
        return true;
    }

    bool addDictionary(const QVariantMap &map, quint64 index)
    {
        std::vector<quint64> keys;
        std::vector<quint64> values;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            quint64 key = 0;
            quint64 value = 0;
            if (!add(it.key(), key) || !add(it.value(), value))
                return false;
            keys.push_back(key);
            values.push_back(value);
        }
        keys.insert(keys.end(), values.begin(), values.end());
        m_objects[index] = Object{header(0xD, quint64(map.size())), std::move(keys)};
        return true;
    }

    std::vector<Object> m_objects;
};

} // namespace

Result<QVariant> parseBinary(const QByteArray &bytes)
{
    return BinaryReader(bytes).read();
}

Result<QVariant> parseXml(const QByteArray &bytes)
{
    return XmlReader(bytes).read();
}

Result<QVariant> parse(const QByteArray &bytes)
{
    if (bytes.startsWith("bplist"))
        return parseBinary(bytes);
    return parseXml(bytes);
}

Result<QByteArray> serializeBinary(const QVariant &value)
{
    BinaryWriter writer;
    quint64 top = 0;
    if (!writer.add(value, top))
        return fail(QStringLiteral("value cannot be written as a property list"));
    return writer.finish(top);
}

} // namespace Core::PropertyList
