/*
 * Rules the browser's views apply that depend on nothing on screen. They choose the view mode,
 * word a search result's folder, pick the gallery's item, fit grid columns, merge rows into
 * ranges, wrap a name onto two lines, and turn clicks into selections. TypeAhead is the one piece
 * with state: each key press goes through typeAheadPick, which calls type and may then fall back
 * to resumed and resume. Items are matched and selected by id, and rows are found by scanning the
 * displayed list.
 */
#include "browser/view_mode_rules.h"

#include "core/byte_count.h"
#include "core/file_item_index.h"
#include "core/url_path.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace Browser {

Core::ViewMode contentViewMode(const QString &storedMode, bool flatResults)
{
    // Flat search results always show as a list, whatever mode is stored.
    if (flatResults)
        return Core::ViewMode::List;
    return Core::viewMode(storedMode).value_or(Core::ViewMode::List);
}

QString resultFolderText(const QString &path, const QString &searchedFolder)
{
    // For example, path "/a/b/c/f.txt" with searched folder "/a/b" gives folder "/a/b/c" and base
    // "/a", so the text is "b/c". With searched folder "/a", the base is "/" and only the leading
    // slash is cut.
    const QString folder = Core::UrlPath::parentFolder(Core::UrlPath::standardized(path))
                               .value_or(QStringLiteral("/"));
    const QString searched = Core::UrlPath::standardized(searchedFolder);
    const bool inside = Core::UrlPath::isDescendant(folder, searched);
    const std::optional<QString> base = Core::UrlPath::parentFolder(searched);
    if (!inside || !base)
        return folder;
    return folder.mid(*base == QLatin1String("/") ? 1 : base->size() + 1);
}

std::optional<Core::FileItem> galleryFocus(const QList<Core::FileItem> &displayed,
                                           const std::optional<Core::FileItem> &firstSelected)
{
    if (displayed.isEmpty())
        return std::nullopt;
    return firstSelected ? firstSelected : displayed.first();
}

QString itemSizeText(const Core::FileItem &item)
{
    if (!item.statusKnown())
        return {};
    const auto size = item.size();
    // Folders, and files whose size is unknown, show "--". An item whose status is not yet known
    // shows nothing at all.
    return item.isDirectory() || !size ? QStringLiteral("--") : Core::formatByteCount(*size);
}

QString galleryFacts(const Core::FileItem &item, const std::optional<QString> &pixelSize)
{
    QString facts = item.kindText() + QStringLiteral("  ") + itemSizeText(item);
    if (pixelSize)
        facts += QStringLiteral("  ") + *pixelSize;
    return facts;
}

GridColumns gridColumns(int width, int minimumCell, int gap)
{
    // For example, width 500, cell 100 and gap 10 give (510)/110 = 4 columns of (500 − 30)/4 =
    // 117. A width too small for one cell still gives one column of the minimum width.
    const int count = std::max(1, (width + gap) / (minimumCell + gap));
    const int cellWidth = std::max(minimumCell, (width - gap * (count - 1)) / count);
    return {count, cellWidth};
}

QList<RowRange> rowRanges(QList<int> rows)
{
    // After sorting, a row that repeats or touches the last range extends it. For example,
    // 5,3,4,9,9 gives 3–5 and 9–9.
    std::sort(rows.begin(), rows.end());
    QList<RowRange> ranges;
    for (const int row : rows) {
        if (!ranges.isEmpty() && row <= ranges.last().last + 1)
            ranges.last().last = std::max(ranges.last().last, row);
        else
            ranges.append({row, row});
    }
    return ranges;
}

QString TypeAhead::type(const QString &text, Clock::time_point now)
{
    // The first press, or one after at least the pause, starts fresh text. It sets the abandoned
    // text aside in m_before so resumed can join it. For example, "ab", then a pause, then "c"
    // types "c" and resumes as "abc".
    const bool paused = !m_last || now - *m_last >= pause;
    m_before = paused ? std::exchange(m_typed, QString()) : QString();
    m_last = now;
    m_typed += text;
    return m_typed;
}

QString TypeAhead::resumed() const
{
    // Empty unless this press came after a pause, so only a fresh start can be resumed.
    return m_before.isEmpty() ? QString() : m_before + m_typed;
}

void TypeAhead::resume()
{
    m_typed = resumed();
    m_before.clear();
}

std::optional<QString> typeAheadPick(const QList<Core::FileItem> &displayed, TypeAhead &typing,
                                     const QString &text, TypeAhead::Clock::time_point now)
{
    // The fresh text wins. Only when it matches nothing is the joined text tried, and if that
    // matches it is kept, so later presses extend it.
    if (auto picked = typeAheadMatch(displayed, typing.type(text, now)))
        return picked;
    auto resumed = typeAheadMatch(displayed, typing.resumed());
    if (resumed)
        typing.resume();
    return resumed;
}

std::optional<QString> typeAheadMatch(const QList<Core::FileItem> &displayed, const QString &typed)
{
    if (typed.isEmpty())
        return std::nullopt;
    // The names as kept: a folder of a million items is not given a string for each.
    for (const Core::FileItem &item : displayed)
        if (item.nameView().visit([&](auto name) {
                // UTF-8 names need a string made for the comparison, while other views compare in
                // place.
                if constexpr (std::is_same_v<decltype(name), QUtf8StringView>)
                    return name.toString().startsWith(typed, Qt::CaseInsensitive);
                else
                    return name.startsWith(typed, Qt::CaseInsensitive);
            }))
            return item.id();
    return std::nullopt;
}

namespace {

qsizetype rowOfId(const QList<Core::FileItem> &displayed, const QString &id)
{
    return Core::FileItemIndex::scan(displayed, id);
}

} // namespace

ClickedSelection clickedSelection(const QList<Core::FileItem> &displayed,
                                  const QSet<QString> &selection, const QString &anchor,
                                  const QString &clicked, ClickKind kind)
{
    switch (kind) {
    case ClickKind::Plain:
        return {{clicked}, clicked};
    case ClickKind::Toggle: {
        QSet<QString> toggled = selection;
        // remove reports false when the id was absent, which makes the click add it instead.
        if (!toggled.remove(clicked))
            toggled.insert(clicked);
        return {toggled, clicked};
    }
    case ClickKind::Extend:
        break;
    }
    // An extending click selects every row between anchor and clicked, inclusive. The anchor row
    // stays the anchor, so anchor row 2 and a click on row 5 select rows 2 to 5.
    const qsizetype to = rowOfId(displayed, clicked);
    qsizetype from = rowOfId(displayed, anchor);
    // Without an anchor among the items shown, the run starts at the first selected one.
    if (from < 0)
        from = Core::FileItemIndex::scanFor(displayed, selection).value(0, -1);
    // If either end is not among the items shown, the click acts as a plain one.
    if (to < 0 || from < 0)
        return {{clicked}, clicked};
    QSet<QString> run;
    for (qsizetype row = std::min(from, to); row <= std::max(from, to); ++row)
        run.insert(displayed[row].id());
    return {run, displayed[from].id()};
}

// Returns how many characters go on the first line. It first tries to move the extension to the
// second line when the stem fits; dot > 0 keeps a leading dot from breaking at zero.
qsizetype nameBreak(const QString &name, const std::function<bool(QStringView)> &fits)
{
    const QStringView text(name);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && fits(text.left(dot)))
        return dot;
    // The longest first line that fits, found by halving: a name has few characters.
    qsizetype low = 1;
    qsizetype high = name.size() - 1;
    while (low < high) {
        // Rounding up lets low always move forward, so the search ends. The range keeps at least
        // one character on each line.
        const qsizetype middle = (low + high + 1) / 2;
        if (fits(text.left(middle)))
            low = middle;
        else
            high = middle - 1;
    }
    // The search then steps back to the nearest point after a space, underscore, hyphen or dot, or
    // before a space. If there is none, the longest fitting length is kept.
    for (qsizetype at = low; at > 0; --at) {
        const QChar before = name.at(at - 1);
        if (before.isSpace() || before == u'_' || before == u'-' || before == u'.' ||
            name.at(at).isSpace())
            return at;
    }
    // Steps back one so a surrogate pair is never split across the lines.
    if (low < name.size() && name.at(low).isLowSurrogate() && low > 1)
        --low;
    return low;
}

} // namespace Browser
