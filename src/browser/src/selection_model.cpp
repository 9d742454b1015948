#include "browser/selection_model.h"

#include "core/parallel_ranges.h"
#include "core/selection_store.h"
#include "core/url_path.h"

namespace Browser {

SelectionModel::SelectionModel(Displayed displayed, Core::FileSelectionStore *store, Clock clock,
                               QObject *parent)
    : QObject(parent), m_displayed(std::move(displayed)), m_store(store), m_clock(std::move(clock))
{
}

void SelectionModel::set(const QSet<QString> &ids)
{
    if (ids == m_ids)
        return;
    m_everythingSelected = false;
    m_ids = ids;
    publish();
    Q_EMIT changed();
}

void SelectionModel::selectPaths(const QStringList &paths)
{
    QSet<QString> ids;
    for (const QString &path : paths)
        ids.insert(Core::UrlPath::standardized(path));
    set(ids);
}

// The selection and the paths published for it are made together, since looking each
// item up again costs as much as selecting it. A path is put together on each call, so
// in a large folder the paths are made on every core in slices, and only the set is
// filled on this thread.
void SelectionModel::selectAll()
{
    const QList<Core::FileItem> &items = m_displayed();
    const qsizetype count = items.size();
    QStringList paths(count);
    QString *out = paths.data();
    Core::inParallelRanges(count, [&items, out](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            out[i] = items.at(i).path();
    });
    QSet<QString> all;
    all.reserve(count);
    for (const QString &path : std::as_const(paths))
        all.insert(path);
    if (all == m_ids)
        return;
    m_ids = std::move(all);
    m_everythingSelected = true;
    if (m_store)
        m_store->setPaths(paths);
    Q_EMIT changed();
}

void SelectionModel::prune(bool keep)
{
    if (m_ids.isEmpty())
        return;
    QSet<QString> kept;
    // Rows inside open folders are shown as much as the folder's own items, so a
    // selected child row stays selected while it still exists.
    if (keep) {
        for (const Core::FileItem &item : m_displayed())
            if (m_ids.contains(item.id()))
                kept.insert(item.id());
    }
    if (kept == m_ids)
        return;
    m_everythingSelected = false;
    m_ids = std::move(kept);
    publish();
    Q_EMIT changed();
}

QList<Core::FileItem> SelectionModel::items() const
{
    QList<Core::FileItem> selected;
    if (m_ids.isEmpty())
        return selected;
    for (const Core::FileItem &item : m_displayed())
        if (m_ids.contains(item.id()))
            selected.append(item);
    return selected;
}

QStringList SelectionModel::paths() const
{
    QStringList paths;
    for (const Core::FileItem &item : items())
        paths.append(item.path());
    return paths;
}

QList<QUrl> SelectionModel::urls() const
{
    QList<QUrl> urls;
    for (const Core::FileItem &item : items())
        urls.append(item.url());
    return urls;
}

std::optional<Core::FileItem> SelectionModel::first() const
{
    // Without a selection nothing is looked up: each item's id is a path made anew.
    if (m_ids.isEmpty())
        return std::nullopt;
    for (const Core::FileItem &item : m_displayed())
        if (m_ids.contains(item.id()))
            return item;
    return std::nullopt;
}

QList<QUrl> SelectionModel::dragUrls(const Core::FileItem &item) const
{
    if (m_ids.contains(item.id()))
        return urls();
    return {item.url()};
}

void SelectionModel::selectOnPress(const Core::FileItem &item)
{
    if (!m_ids.contains(item.id()))
        set({item.id()});
}

void SelectionModel::click(const Core::FileItem &item, ClickKind kind)
{
    const ClickedSelection clicked =
        clickedSelection(m_displayed(), m_ids, m_anchor, item.id(), kind);
    m_anchor = clicked.anchor;
    set(clicked.selection);
}

void SelectionModel::typeAhead(const QString &text)
{
    const QString typed = m_typeAhead.type(text, m_clock());
    if (const auto id = typeAheadMatch(m_displayed(), typed)) {
        m_anchor = *id;
        set({*id});
    }
}

void SelectionModel::publish()
{
    if (m_store)
        m_store->setPaths(paths());
}

} // namespace Browser
