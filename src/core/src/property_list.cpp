/*
 * Converts property lists between bytes and QVariant trees: it reads the binary "bplist00" format
 * and XML, and writes the binary format. BinaryReader finds objects through the offset table named
 * in the 32-byte trailer. It decodes each object once, caches it, and adds its Extent for every
 * reference to it, so expanded size is capped however much sharing there is. XmlReader walks
 * elements recursively into one running Extent. BinaryWriter lists objects in pre-order, and
 * finish() lays out objects, references, offset table and trailer. parse() chooses the reader by
 * the leading "bplist".
 */
#include "core/property_list.h"

#include <QDateTime>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Core::PropertyList {
namespace {

// Property-list dates count seconds from the first instant of 2001 in UTC.
const qint64 referenceEpochMs = 978307200000LL;
// How deeply containers may nest; both readers refuse anything deeper.
constexpr int maximumDepth = 64;
// The lists this program reads are small (a tag list holds a handful of names), but
// shared references let a few kilobytes describe millions of values. Whatever the
// list looks like once expanded is capped: this many values in all, and this much
// text and data, counting each shared value as often as it is referred to.
constexpr quint64 maximumValues = 4096;
// Counts UTF-16 units of strings plus bytes of data.
constexpr quint64 maximumTextUnits = 64 * 1024;

// Folds `size` bytes, most significant first: {0x01, 0x02} gives 258. Sizes above 8 push the
// leading bytes out, and a size of 0 gives 0.
quint64 readBigEndian(const char *data, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(data[i]);
    return value;
}

// How big a value is once every shared reference is expanded.
struct Extent
{
    quint64 values = 0;
    quint64 textUnits = 0;

    void add(const Extent &other)
    {
        // Both stay below the caps before an addition, so neither can overflow.
        values += other.values;
        textUnits += other.textUnits;
    }
    bool withinLimits() const { return values <= maximumValues && textUnits <= maximumTextUnits; }
};

class BinaryReader
{
public:
    explicit BinaryReader(const QByteArray &bytes) : m_bytes(bytes) {}

    Result<QVariant> read()
    {
        // 40 bytes is the least that holds the 8-byte header and the 32-byte trailer.
        if (m_bytes.size() < 8 + 32 || !m_bytes.startsWith("bplist00"))
            return fail(QStringLiteral("not a binary property list"));
        // Trailer layout: bytes 6 and 7 give the offset and reference sizes, 8–15 the object
        // count, 16–23 the top object's index, and 24–31 the table offset.
        const char *trailer = m_bytes.constData() + m_bytes.size() - 32;
        m_offsetSize = quint8(trailer[6]);
        m_refSize = quint8(trailer[7]);
        m_objectCount = readBigEndian(trailer + 8, 8);
        const quint64 top = readBigEndian(trailer + 16, 8);
        m_tableOffset = readBigEndian(trailer + 24, 8);
        const quint64 limit = quint64(m_bytes.size()) - 32;
        // These checks keep every offset-table entry between the header and the trailer, and the
        // division keeps the product from overflowing. For example, a 100-byte file with its table
        // at 60 and 2-byte offsets leaves (68 − 60) / 2 = 4 entries.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 ||
            m_objectCount == 0 || top >= m_objectCount || m_tableOffset < 8 ||
            m_tableOffset > limit || m_objectCount > (limit - m_tableOffset) / m_offsetSize)
            return fail(QStringLiteral("malformed property-list trailer"));
        // Decoding starts from the top object at depth 0, and everything reachable is decoded
        // through object().
        const Decoded *value = object(top, 0);
        if (!value)
            return fail(QStringLiteral("malformed or oversized property-list object"));
        return value->value;
    }

private:
    struct Decoded
    {
        QVariant value;
        Extent extent;
    };

    // Each object is decoded once and then shared by every reference to it, so the
    // work stays linear in the input. An object met again while it is still being
    // decoded refers to itself: a cycle, refused.
    const Decoded *object(quint64 index, int depth)
    {
        if (depth > maximumDepth || index >= m_objectCount)
            return nullptr;
        // A cached object costs no more work; its extent is still added once per reference by
        // child().
        if (const auto done = m_done.find(index); done != m_done.end())
            return &done->second;
        // The insert fails only when this index is already on the decode stack, which is a cycle.
        if (!m_inProgress.insert(index).second)
            return nullptr;
        std::optional<Decoded> decoded = decode(index, depth);
        m_inProgress.erase(index);
        // An object too large on its own is refused and never cached.
        if (!decoded || !decoded->extent.withinLimits())
            return nullptr;
        return &m_done.emplace(index, std::move(*decoded)).first->second;
    }

    std::optional<Decoded> decode(quint64 index, int depth)
    {
        quint64 position = 0;
        // objectOffset keeps the marker byte inside the object area, so the index below is in
        // range.
        if (!objectOffset(index, position))
            return std::nullopt;
        // The high nibble selects the type; the low nibble gives a size or a count.
        const quint8 marker = quint8(m_bytes[qsizetype(position)]);
        const int low = marker & 0x0F;
        ++position;
        std::optional<QVariant> value;
        switch (marker >> 4) {
        case 0x0:
            // 0x08 is false and 0x09 is true; any other marker in this row is refused.
            if (marker == 0x08 || marker == 0x09)
                value = QVariant(marker == 0x09);
            break;
        case 0x1:
            value = integer(position, low);
            break;
        case 0x2:
            value = real(position, low);
            break;
        case 0x3:
            value = date(position, marker);
            break;
        case 0x4:
        case 0x5:
        case 0x6:
            value = bytesObject(marker >> 4, position, low);
            break;
        case 0x8:
            // The low nibble plus one gives the byte count, so 0x80 reads a single byte.
            if (has(position, quint64(low) + 1))
                value = QVariant(qint64(readBigEndian(m_bytes.constData() + position, low + 1)));
            break;
        case 0xA:
            // Containers build their own Decoded, with an extent summed from their children.
            return array(position, low, depth);
        case 0xD:
            return dictionary(position, low, depth);
        default:
            break;
        }
        if (!value)
            return std::nullopt;
        // A scalar counts as one value, plus its text or data length.
        return Decoded{*value, Extent{1, textUnits(*value)}};
    }

    static quint64 textUnits(const QVariant &value)
    {
        if (value.typeId() == QMetaType::QString)
            return quint64(value.toString().size());
        if (value.typeId() == QMetaType::QByteArray)
            return quint64(value.toByteArray().size());
        return 0;
    }

    bool objectOffset(quint64 index, quint64 &offset) const
    {
        // The trailer check keeps this entry inside the table for any index below m_objectCount.
        offset =
            readBigEndian(m_bytes.constData() + m_tableOffset + index * m_offsetSize, m_offsetSize);
        return offset >= 8 && offset < m_tableOffset;
    }

    bool has(quint64 position, quint64 size) const
    {
        // Written without adding position and size, so neither side can overflow.
        return position <= m_tableOffset && size <= m_tableOffset - position;
    }

    // The count of an array, text, data or dictionary: in the marker's low bits, or in
    // a following integer object when those are all set.
    bool count(quint64 &position, int low, quint64 &result) const
    {
        // Counts 0 to 14 fit in the nibble; 0xF means an integer object follows.
        if (low != 0xF) {
            result = quint64(low);
            return true;
        }
        if (!has(position, 1))
            return false;
        const quint8 marker = quint8(m_bytes[qsizetype(position)]);
        // The count must be an integer of 1, 2, 4 or 8 bytes; marker 0x11, for example, gives 2
        // bytes.
        if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3)
            return false;
        const int size = 1 << (marker & 0x0F);
        if (!has(position + 1, quint64(size)))
            return false;
        result = readBigEndian(m_bytes.constData() + position + 1, size);
        // Moves the caller past the count integer to the contents.
        position += 1 + quint64(size);
        return true;
    }

    std::optional<QVariant> integer(quint64 position, int low) const
    {
        // A low nibble from 0 to 4 means 1, 2, 4, 8 or 16 bytes; low 3 reads 8 bytes.
        if (low > 4 || !has(position, quint64(1) << low))
            return std::nullopt;
        const int size = 1 << low;
        // Sixteen-byte integers hold the value in their low eight bytes.
        const char *data = m_bytes.constData() + position + (size == 16 ? 8 : 0);
        // For 16-byte integers the high eight bytes are skipped.
        const quint64 bits = readBigEndian(data, size == 16 ? 8 : size);
        // One- to four-byte integers are unsigned and fit; eight bytes are two's complement.
        return QVariant(qint64(bits));
    }

    std::optional<QVariant> real(quint64 position, int low) const
    {
        // Low 2 is a 4-byte float and low 3 is an 8-byte double.
        if ((low != 2 && low != 3) || !has(position, quint64(1) << low))
            return std::nullopt;
        if (low == 2) {
            const quint32 bits = quint32(readBigEndian(m_bytes.constData() + position, 4));
            float value;
            // memcpy reinterprets the bits without converting them.
            std::memcpy(&value, &bits, sizeof value);
            return QVariant(double(value));
        }
        const quint64 bits = readBigEndian(m_bytes.constData() + position, 8);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return QVariant(value);
    }

    std::optional<QVariant> date(quint64 position, quint8 marker) const
    {
        // Only 0x33, an 8-byte double, is accepted as a date.
        if (marker != 0x33 || !has(position, 8))
            return std::nullopt;
        const quint64 bits = readBigEndian(m_bytes.constData() + position, 8);
        double seconds;
        std::memcpy(&seconds, &bits, sizeof seconds);
        // Keeping seconds below 1e12 keeps seconds × 1000 (at most 1e15) and the sum well inside
        // qint64.
        if (!std::isfinite(seconds) || std::fabs(seconds) >= 1e12)
            return std::nullopt;
        // Zero seconds gives referenceEpochMs exactly; the cast truncates fractions of a
        // millisecond toward zero.
        return QVariant(QDateTime::fromMSecsSinceEpoch(referenceEpochMs + qint64(seconds * 1000),
                                                       QTimeZone::utc()));
    }

    std::optional<QVariant> bytesObject(int kind, quint64 position, int low) const
    {
        quint64 length = 0;
        // The length is bounded before it is doubled, so length × 2 cannot overflow.
        if (!count(position, low, length) || length > maximumTextUnits)
            return std::nullopt;
        // Kind 0x4 is raw data, 0x5 is one byte per character read as Latin-1, and 0x6 is
        // big-endian UTF-16 at two bytes per unit.
        const quint64 size = kind == 0x6 ? length * 2 : length;
        if (!has(position, size))
            return std::nullopt;
        const char *data = m_bytes.constData() + position;
        if (kind == 0x4)
            return QVariant(QByteArray(data, qsizetype(size)));
        if (kind == 0x5)
            return QVariant(QString::fromLatin1(data, qsizetype(size)));
        QString text(qsizetype(length), Qt::Uninitialized);
        for (quint64 i = 0; i < length; ++i)
            text[qsizetype(i)] = QChar(char16_t(readBigEndian(data + 2 * i, 2)));
        return QVariant(text);
    }

    // The references of an array or dictionary must lie inside the object area. Their
    // number is not bounded by the object count: entries may share one object.
    bool references(quint64 &position, int low, quint64 &length, quint64 perEntry) const
    {
        // has(position, 0) confirms that count() did not move past the table, so the subtraction
        // below cannot wrap.
        if (!count(position, low, length) || !has(position, 0))
            return false;
        // Dictionaries use two references per entry. With 20 bytes left and 2-byte references, a
        // dictionary has room for 5 entries.
        const quint64 room = (m_tableOffset - position) / (perEntry * quint64(m_refSize));
        return length <= room;
    }

    quint64 reference(quint64 position) const
    {
        return readBigEndian(m_bytes.constData() + position, m_refSize);
    }

    // Adds one child's extent to the container's, refusing as soon as the whole would
    // exceed the caps.
    const Decoded *child(quint64 position, int depth, Extent &extent)
    {
        const Decoded *decoded = object(reference(position), depth + 1);
        if (!decoded)
            return nullptr;
        extent.add(decoded->extent);
        // Each reference adds the full extent, so an object shared ten times counts ten times.
        return extent.withinLimits() ? decoded : nullptr;
    }

    std::optional<Decoded> array(quint64 position, int low, int depth)
    {
        quint64 length = 0;
        // Strictly below the cap, because the container itself counts as one value.
        if (!references(position, low, length, 1) || length >= maximumValues)
            return std::nullopt;
        Extent extent{1, 0};
        QVariantList list;
        list.reserve(qsizetype(length));
        for (quint64 i = 0; i < length; ++i) {
            // References are stored back to back, m_refSize bytes each.
            const Decoded *entry = child(position + i * m_refSize, depth, extent);
            if (!entry)
                return std::nullopt;
            list.append(entry->value);
        }
        return Decoded{QVariant(list), extent};
    }

    std::optional<Decoded> dictionary(quint64 position, int low, int depth)
    {
        quint64 length = 0;
        if (!references(position, low, length, 2) || length >= maximumValues)
            return std::nullopt;
        Extent extent{1, 0};
        QVariantMap map;
        for (quint64 i = 0; i < length; ++i) {
            // All key references come first, then all value references: key i sits at slot i and
            // its value at slot length + i. Keys must decode to strings.
            const Decoded *key = child(position + i * m_refSize, depth, extent);
            if (!key || key->value.typeId() != QMetaType::QString)
                return std::nullopt;
            const Decoded *value = child(position + (length + i) * m_refSize, depth, extent);
            if (!value)
                return std::nullopt;
            // With a duplicate key, the later entry replaces the earlier one.
            map.insert(key->value.toString(), value->value);
        }
        return Decoded{QVariant(map), extent};
    }

    // Only a reference: the bytes must outlive the reader, which parseBinary ensures by keeping
    // its argument for the whole call.
    const QByteArray &m_bytes;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_tableOffset = 0;
    // Node-based, so a pointer to a decoded object stays valid while others are added.
    std::unordered_map<quint64, Decoded> m_done;
    // Indexes currently on the decode stack, used only to detect cycles.
    std::unordered_set<quint64> m_inProgress;
};

class XmlReader
{
public:
    explicit XmlReader(const QByteArray &bytes) : m_xml(bytes) {}

    Result<QVariant> read()
    {
        // Skips the prolog and any doctype; the first element must be plist.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement()) {
                if (m_xml.name() != QLatin1String("plist"))
                    return fail(QStringLiteral("not a property list"));
                // Moves to the plist's first child; an empty plist fails.
                if (!nextElement())
                    break;
                bool ok = true;
                QVariant value = element(0, ok);
                // A stream error found later overrides a value that decoded successfully.
                if (ok && !m_xml.hasError())
                    return value;
                break;
            }
        }
        return fail(QStringLiteral("malformed XML property list"));
    }

private:
    // Skips text and comments. It returns true on the next start element and false at the
    // enclosing end tag, which ends a container's loop.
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
        // Every element counts as a value before it is parsed, containers included.
        if (depth > maximumDepth || ++m_extent.values > maximumValues) {
            ok = false;
            return {};
        }
        if (name == QLatin1String("array"))
            return array(depth, ok);
        if (name == QLatin1String("dict"))
            return dictionary(depth, ok);
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            // Moves past the empty element so the next sibling can be read.
            m_xml.skipCurrentElement();
            return QVariant(name == QLatin1String("true"));
        }
        // Reads the element's text and leaves the reader at its end tag.
        const QString text = m_xml.readElementText();
        m_extent.textUnits += quint64(text.size());
        if (m_extent.textUnits > maximumTextUnits) {
            ok = false;
            return {};
        }
        if (name == QLatin1String("string"))
            return text;
        if (name == QLatin1String("integer")) {
            // Surrounding whitespace is trimmed: " 42 " gives 42, and ok reports whether the parse
            // succeeded.
            const qint64 value = text.trimmed().toLongLong(&ok);
            return value;
        }
        if (name == QLatin1String("real")) {
            const double value = text.trimmed().toDouble(&ok);
            return value;
        }
        // The element text is decoded as base64.
        if (name == QLatin1String("data"))
            return QByteArray::fromBase64(text.toLatin1());
        if (name == QLatin1String("date")) {
            // Only ISO 8601 text gives a valid date.
            const QDateTime date = QDateTime::fromString(text.trimmed(), Qt::ISODate);
            ok = date.isValid();
            return date;
        }
        // Any other element name fails the whole read.
        ok = false;
        return {};
    }

    QVariant array(int depth, bool &ok)
    {
        QVariantList list;
        // Stops at the first failure or at the array's end tag.
        while (ok && nextElement())
            list.append(element(depth + 1, ok));
        return list;
    }

    QVariant dictionary(int depth, bool &ok)
    {
        QVariantMap map;
        while (ok && nextElement()) {
            // Dictionary children must alternate between a key element and a value element.
            if (m_xml.name() != QLatin1String("key")) {
                ok = false;
                break;
            }
            const QString key = m_xml.readElementText();
            m_extent.textUnits += quint64(key.size());
            // A key with no value element after it fails.
            if (m_extent.textUnits > maximumTextUnits || !nextElement()) {
                ok = false;
                break;
            }
            // A later duplicate key replaces the earlier one.
            map.insert(key, element(depth + 1, ok));
        }
        return map;
    }

    QXmlStreamReader m_xml;
    // A single running total for the whole document, since XML cannot share values.
    Extent m_extent;
};

class BinaryWriter
{
public:
    // The slot is reserved before the children are added, so objects are listed in pre-order and
    // the first value added gets index 0.
    bool add(const QVariant &value, quint64 &index)
    {
        index = m_objects.size();
        m_objects.emplace_back();
        switch (value.typeId()) {
        case QMetaType::Bool:
            // Matches the reader: 0x09 is true and 0x08 is false.
            m_objects[index].bytes = QByteArray(1, value.toBool() ? '\x09' : '\x08');
            return true;
        case QMetaType::Int:
        case QMetaType::LongLong:
        // UInt passes through toLongLong, so its value stays non-negative.
        case QMetaType::UInt:
            m_objects[index].bytes = integer(value.toLongLong());
            return true;
        case QMetaType::Double: {
            // 0x23 marks an 8-byte real.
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
            // A QStringList becomes an array of strings through toList.
            return addArray(value.toList(), index);
        case QMetaType::QVariantMap:
            return addDictionary(value.toMap(), index);
        default:
            // An unsupported type fails the whole write.
            return false;
        }
    }

    QByteArray finish(quint64 top) const
    {
        // Fewer than 256 objects means 1-byte references.
        const int referenceSize = bytesFor(m_objects.size());
        QByteArray out("bplist00");
        std::vector<quint64> offsets;
        for (const Object &object : m_objects) {
            // Each offset is recorded before its object's bytes are appended.
            offsets.push_back(quint64(out.size()));
            out += object.bytes;
            for (quint64 reference : object.references)
                appendBigEndian(out, reference, referenceSize);
        }
        const quint64 tableOffset = quint64(out.size());
        // Every offset is below tableOffset, so that value sets the width.
        const int offsetSize = bytesFor(tableOffset);
        for (quint64 offset : offsets)
            appendBigEndian(out, offset, offsetSize);
        // Six unused bytes come first, so the sizes land at trailer bytes 6 and 7, where the
        // reader looks.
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
        // 300 needs 2 bytes and 70000 needs 4.
        return value < 0x100 ? 1 : value < 0x10000 ? 2 : value < 0x100000000ULL ? 4 : 8;
    }

    static void appendBigEndian(QByteArray &out, quint64 value, int size)
    {
        for (int i = size - 1; i >= 0; --i)
            out += char((value >> (8 * i)) & 0xFF);
    }

    static QByteArray integer(qint64 value)
    {
        // Negatives always take 8 bytes in two's complement, which the reader reads as signed. 300
        // becomes marker 0x11 followed by 01 2C.
        const int size = value < 0 ? 8 : bytesFor(quint64(value));
        QByteArray bytes(1, char(0x10 | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3)));
        appendBigEndian(bytes, quint64(value), size);
        return bytes;
    }

    static QByteArray header(int kind, quint64 length)
    {
        // Lengths below 15 go in the nibble; length 20 is written as 0x5F followed by the integer
        // 0x10 0x14, matching count() in the reader.
        if (length < 15)
            return QByteArray(1, char((kind << 4) | int(length)));
        return QByteArray(1, char((kind << 4) | 0xF)) + integer(qint64(length));
    }

    static QByteArray text(const QString &value)
    {
        bool ascii = true;
        for (QChar c : value)
            ascii = ascii && c.unicode() < 0x80;
        // Pure ASCII is written at one byte per character; anything else is written as UTF-16BE,
        // with the length counted in units.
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
        // Replaces the reserved slot; the child indexes are written later by finish().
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
        // All keys first, then all values, the layout the reader expects.
        keys.insert(keys.end(), values.begin(), values.end());
        // QVariantMap iterates its keys in sorted order, so the output order is fixed.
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
    // The prefix decides the reader, but BinaryReader then requires "bplist00" exactly; everything
    // else is tried as XML.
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
    // The top object is the first one added, index 0.
    return writer.finish(top);
}

} // namespace Core::PropertyList
