/*
 * Holds the folder names found under one root in two flat arrays and finds those whose names
 * contain a query. build runs the given walk, which reports each folder as a parent number and a
 * name, and add stores each name, plus its folded form when folding changes it, in one shared
 * character array. Entries are numbered from 1 in the order added, with 0 standing for the root,
 * so path rebuilds a full path by following parent numbers upward. search folds the query the same
 * way, scans every folded name and fully sorts only the hits it returns.
 */
#include "palette/folder_index.h"

#include "core/quick_search_folding.h"

#include <algorithm>

namespace Palette {
namespace {

// The combining accents that Latin, Greek and Cyrillic letters decompose into.
bool isAccent(QChar c)
{
    return c.unicode() >= 0x0300 && c.unicode() <= 0x036F;
}

// Lets fold skip the two normalization passes when no accented letter can be present.
bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Form D splits an accented letter into its base letter and combining marks, the marks are
// dropped, and form C joins what is left; "é" becomes "e" plus U+0301, then plain "e".
QString withoutAccents(QStringView text)
{
    QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    decomposed.removeIf(isAccent);
    return decomposed.normalized(QString::NormalizationForm_C);
}

} // namespace

FolderIndex::FolderIndex(QString root) : m_root(std::move(root)) {}

std::shared_ptr<const FolderIndex> FolderIndex::build(const QString &root, const Walk &walk,
                                                      std::stop_token stop)
{
    auto index = std::make_shared<FolderIndex>(root);
    const bool whole =
        walk(root, stop, [&index](quint32 parent, QStringView name) { index->add(parent, name); });
    // A walk that reports it did not finish, for example one stopped through the token, gives no
    // index rather than a partial one.
    if (!whole)
        return nullptr;
    index->squeeze();
    return index;
}

// Both branches end in quickFoldForSearch; names and queries must both pass through here, or a
// folded query never matches a folded name.
QString FolderIndex::fold(QStringView text)
{
    if (isAscii(text))
        return Core::quickFoldForSearch(text);
    return Core::quickFoldForSearch(withoutAccents(text));
}

void FolderIndex::add(quint32 parent, QStringView name)
{
    // The parent must be 0 or an entry already added, so parent numbers only point backwards and
    // the upward walk in path always ends.
    Q_ASSERT(parent <= m_entries.size());
    // A file name holds at most 255 bytes, so its length always fits.
    const QStringView shortName = name.left(0xFFFF);
    // Both texts are cut to 0xFFFF code units because their lengths are stored as quint16.
    const QString folded = fold(shortName).left(0xFFFF);
    // The folded offset starts out equal to the name's, so a name that folding leaves unchanged is
    // stored once and read back for both.
    Entry entry{parent, quint32(m_text.size()), quint32(m_text.size()), quint16(shortName.size()),
                quint16(folded.size())};
    m_text.insert(m_text.end(), shortName.utf16(), shortName.utf16() + shortName.size());
    if (folded != shortName) {
        entry.folded = quint32(m_text.size());
        m_text.insert(m_text.end(), folded.utf16(), folded.utf16() + folded.size());
    }
    m_entries.push_back(entry);
}

void FolderIndex::squeeze()
{
    m_entries.shrink_to_fit();
    m_text.shrink_to_fit();
}

qsizetype FolderIndex::memoryUsage() const
{
    // Counts capacity, not size, so the figure reflects what squeeze released.
    return qsizetype(m_entries.capacity() * sizeof(Entry) + m_text.capacity() * sizeof(char16_t));
}

QStringView FolderIndex::nameOf(const Entry &entry) const
{
    return QStringView(m_text.data() + entry.name, entry.nameLength);
}

QStringView FolderIndex::foldedOf(const Entry &entry) const
{
    return QStringView(m_text.data() + entry.folded, entry.foldedLength);
}

// number is 1-based: 0, or any number past the last entry, stops the walk. With root "/data",
// entry 1 "a" (parent 0) and entry 2 "b" (parent 1), path(2) is "/data/a/b".
QString FolderIndex::path(quint32 number) const
{
    QList<QStringView> names;
    while (number > 0 && number <= m_entries.size()) {
        const Entry &entry = m_entries[number - 1];
        names.prepend(nameOf(entry));
        number = entry.parent;
    }
    // A root of "/" starts from an empty string, so its children come out as "/a" rather than
    // "//a".
    QString path = m_root == QLatin1String("/") ? QString() : m_root;
    for (QStringView name : names) {
        path += QLatin1Char('/');
        path += name;
    }
    return path;
}

QStringList FolderIndex::search(const QString &text, int limit) const
{
    // An empty folded query, or no room for results, returns nothing instead of every folder.
    const QString needle = fold(text);
    if (needle.isEmpty() || limit <= 0)
        return {};
    std::vector<quint32> found;
    for (quint32 i = 0; i < m_entries.size(); ++i) {
        // Hits are kept as 1-based numbers, the numbering path expects.
        if (foldedOf(m_entries[i]).contains(needle))
            found.push_back(i + 1);
    }
    // Ordered by name ignoring case, then by exact name so "Docs" and "docs" always sort the same
    // way, then by full path for folders of equal name.
    const auto byName = [this](quint32 a, quint32 b) {
        const QStringView nameA = nameOf(m_entries[a - 1]);
        const QStringView nameB = nameOf(m_entries[b - 1]);
        if (const int order = nameA.compare(nameB, Qt::CaseInsensitive))
            return order < 0;
        if (const int order = nameA.compare(nameB))
            return order < 0;
        return path(a) < path(b);
    };
    // A limit above the hit count is clamped; hits past the limit stay in no particular order and
    // are not returned.
    const auto end = found.begin() + std::min<qsizetype>(limit, qsizetype(found.size()));
    std::partial_sort(found.begin(), end, found.end(), byName);
    QStringList paths;
    for (auto it = found.begin(); it != end; ++it)
        paths.append(path(*it));
    return paths;
}

} // namespace Palette
