/*
 * Reads and writes a file's tags, kept in an extended attribute as a property list of strings,
 * each tag being a name, a newline and a colour index. readStored sorts what it finds into absent,
 * present or broken, and toggleTag will not rewrite a broken one. readTagsInto and lendTagsInto
 * copy tag names from an earlier listing's record when the entry's inode, change value and path
 * are unchanged, and read the attribute only for other entries.
 */
#include "core/file_tags.h"

#include "core/file_item.h"

#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/property_list.h"

#include "platform/extended_attributes.h"

#include "core/parallel_ranges.h"

#include <QHash>

#include <algorithm>
#include <cerrno>

namespace Core {
namespace {

// Broken means the attribute is there but could not be read, or is not a list of strings. tags()
// gives an empty list for it, as for Absent.
enum class State
{
    Absent,
    Present,
    Broken
};

struct StoredTags
{
    State state = State::Absent;
    QStringList tags;
};

StoredTags readStored(Platform::ExtendedAttributes &attributes, const QString &path)
{
    const Platform::AttributeValue raw = attributes.read(path, FileTags::attributeName());
    if (raw.isAbsent() || (raw.value && raw.value->isEmpty()))
        return {};
    // A read that yields no value yet is not absent is a failed read, not a missing tag.
    if (!raw.value)
        return {State::Broken, {}};
    const Result<QVariant> parsed = PropertyList::parse(*raw.value);
    if (!parsed || parsed->typeId() != QMetaType::QVariantList)
        return {State::Broken, {}};
    QStringList tags;
    // A single entry that is not a string marks the whole list broken rather than being skipped.
    for (const QVariant &entry : parsed->toList()) {
        if (entry.typeId() != QMetaType::QString)
            return {State::Broken, {}};
        tags.append(entry.toString());
    }
    return {State::Present, tags};
}

} // namespace

QByteArray FileTags::attributeName()
{
    return QByteArrayLiteral("com.apple.metadata:_kMDItemUserTags");
}

QStringList FileTags::tags(const QString &path) const
{
    return readStored(m_attributes, path).tags;
}

// An empty list removes the attribute, and ENODATA (nothing to remove) counts as success. A list
// that cannot be serialized gives EINVAL. The change is posted whenever a centre is set, even
// after a failure. Returns 0 or the error number.
int FileTags::setTags(const QStringList &tags, const QString &path)
{
    int error = 0;
    if (tags.isEmpty()) {
        error = m_attributes.remove(path, attributeName());
        if (error == ENODATA)
            error = 0;
    } else if (const Result<QByteArray> bytes = PropertyList::serializeBinary(QVariant(tags))) {
        error = m_attributes.write(path, attributeName(), *bytes);
    } else {
        error = EINVAL;
    }
    if (m_center)
        m_center->post(Names::tessalineFilesChanged);
    return error;
}

bool FileTags::hasTag(int colorIndex, const QString &path) const
{
    const QStringList current = tags(path);
    return std::any_of(current.cbegin(), current.cend(),
                       [&](const QString &tag) { return FileTags::colorIndex(tag) == colorIndex; });
}

// For each path, removes the first tag whose colour index matches, or appends "name\nindex" when
// none does. For example, ["Work\n4"] toggled with index 4 becomes an empty list, so the attribute
// is removed. Returns the paths left unchanged because their attribute was broken or the write
// failed.
QStringList FileTags::toggleTag(const QString &name, int colorIndex, const QStringList &paths)
{
    QStringList untouched;
    for (const QString &path : paths) {
        StoredTags stored = readStored(m_attributes, path);
        if (stored.state == State::Broken) {
            untouched.append(path);
            continue;
        }
        QStringList &tags = stored.tags;
        const auto match = std::find_if(tags.begin(), tags.end(), [&](const QString &tag) {
            return FileTags::colorIndex(tag) == colorIndex;
        });
        if (match != tags.end())
            tags.erase(match);
        else
            tags.append(name + QLatin1Char('\n') + QString::number(colorIndex));
        if (setTags(tags, path) != 0)
            untouched.append(path);
    }
    return untouched;
}

// The colour index is the second line of the tag, and any further lines are ignored. "Red\n6"
// gives 6, "Red\n+6" gives 6, "Red" gives nothing, and "Red\n 6" gives nothing. A number too large
// for qint64 fails toLongLong and also gives nothing.
std::optional<qint64> FileTags::colorIndex(const QString &tag)
{
    const QStringList parts = tag.split(QLatin1Char('\n'));
    if (parts.size() < 2)
        return std::nullopt;
    // An optional sign, then digits only: no spaces, no other characters.
    const QStringView number(parts[1]);
    const qsizetype digitsFrom =
        number.startsWith(QLatin1Char('+')) || number.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (number.size() == digitsFrom)
        return std::nullopt;
    for (QChar c : number.mid(digitsFrom))
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 value = number.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// A tag without a newline is kept whole as its name.
QStringList FileTags::tagNames(const QStringList &tags)
{
    QStringList names;
    names.reserve(tags.size());
    for (const QString &tag : tags)
        names.append(tag.section(QLatin1Char('\n'), 0, 0));
    return names;
}

namespace {

bool isUntouched(const FileItem &before, const FileItem &item)
{
    return before.inode() == item.inode() &&
           before.changedForCompare() == item.changedForCompare() && before.hasSamePath(item);
}

// Finds the record of an earlier listing for the same entry, untouched since.
class EarlierRecords
{
public:
    explicit EarlierRecords(const QList<FileItem> &previous) : m_previous(previous) {}

    // Safe on several threads at once.
    const FileItem *untouched(const FileItem &item) const
    {
        // A record whose change value is zero never takes an earlier record's tags.
        if (item.changedForCompare() == 0)
            return nullptr;
        const auto found = m_byInode.constFind(item.inode());
        if (found == m_byInode.cend())
            return nullptr;
        // The inode only finds a candidate, and isUntouched still checks its change value and
        // path.
        const FileItem &before = m_previous[*found];
        return isUntouched(before, item) ? &before : nullptr;
    }

    // The same for records asked in turn, in the order of the earlier listing: a
    // listing sorted as the earlier one was meets its records one after the other, so
    // only the next few are tried. Records in another order are looked up by inode.
    const FileItem *untouchedInTurn(const FileItem &item)
    {
        if (item.changedForCompare() == 0)
            return nullptr;
        // Only the earlier records from m_next through m_next + 3 are tried. A hit moves m_next
        // past it and clears the run of misses.
        if (!m_indexed) {
            constexpr qsizetype lookAhead = 4;
            const qsizetype end = std::min(m_next + lookAhead, m_previous.size());
            for (qsizetype i = m_next; i < end; ++i) {
                if (isUntouched(m_previous[i], item)) {
                    m_next = i + 1;
                    m_misses = 0;
                    return &m_previous[i];
                }
            }
            // New and changed entries miss now and then; many misses in a row mean
            // another order.
            constexpr int missesInAnotherOrder = 16;
            // On the sixteenth miss in a row the inode index is built, and this call and every
            // later one use the lookup instead.
            if (++m_misses < missesInAnotherOrder)
                return nullptr;
            index();
        }
        return untouched(item);
    }

    bool isIndexed() const { return m_indexed; }

    // Records with a zero change value are left out. When two records share an inode, the later
    // one overwrites the earlier in the hash.
    void index()
    {
        m_indexed = true;
        m_byInode.reserve(m_previous.size());
        for (qsizetype i = 0; i < m_previous.size(); ++i)
            if (m_previous[i].changedForCompare() != 0)
                m_byInode.insert(m_previous[i].inode(), i);
    }

private:
    const QList<FileItem> &m_previous;
    QHash<quint64, qsizetype> m_byInode;
    bool m_indexed = false;
    qsizetype m_next = 0;
    int m_misses = 0;
};

} // namespace

void FileTags::readTagsInto(QList<FileItem> &items, Platform::ExtendedAttributes &attributes,
                            const QList<FileItem> &previous)
{
    EarlierRecords earlier(previous);
    // The index is built before the threads start, so untouched() only reads it from them.
    earlier.index();
    // Detached once here: the threads below write to distinct records only.
    FileItem *records = items.data();
    inParallelRanges(items.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            FileItem &item = records[i];
            const FileItem *before = earlier.untouched(item);
            const QStringList names =
                before ? before->tagNames() : tagNames(readStored(attributes, item.path()).tags);
            // A record is replaced only when its names differ, so unchanged records are left as
            // they are.
            if (names != item.tagNames())
                item = item.withTagNames(names);
        }
    });
}

// Returns how many records found no earlier record to take tags from. With no earlier listing,
// that is every record, and none is touched.
qsizetype FileTags::lendTagsInto(QList<FileItem> &items, const QList<FileItem> &previous)
{
    if (previous.isEmpty())
        return items.size();
    EarlierRecords earlier(previous);
    const auto lend = [&](FileItem &item, const FileItem &before) {
        if (before.tagNames() != item.tagNames())
            item = item.withTagNames(before.tagNames());
    };
    std::vector<qsizetype> missed;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (const FileItem *before = earlier.untouchedInTurn(items[i]))
            lend(items[i], *before);
        else
            missed.push_back(i);
    }
    // Records met before the earlier listing turned out to be in another order.
    if (earlier.isIndexed())
        std::erase_if(missed, [&](qsizetype i) {
            const FileItem *before = earlier.untouched(items[i]);
            if (before)
                lend(items[i], *before);
            return before != nullptr;
        });
    return qsizetype(missed.size());
}

} // namespace Core
