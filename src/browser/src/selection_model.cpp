/*
 * Keeps the ids selected in a browser listing and turns them into rows, items, paths and URLs for
 * the views and for an optional store. A selection of every item is kept as a flag, and for a
 * large listing its ids are gathered on a background runner or on the spot when asked. Each
 * replacement of the ids bumps a generation, and a background result whose generation has gone
 * stale is dropped. A lazily refreshed index of the shown items maps ids to rows, and the store is
 * sent the selected paths when the selection changes.
 */
#include "browser/selection_model.h"

#include "core/parallel_ranges.h"
#include "core/selection_store.h"
#include "core/url_path.h"

#include <memory>
#include <numeric>

namespace Browser {

namespace {

// The paths of all `items`, made on every core in slices: a path is put together on
// each call.
QStringList pathsOf(const QList<Core::FileItem> &items)
{
    const qsizetype count = items.size();
    QStringList paths(count);
    // The list is sized up front and its data pointer is taken once on this thread, so each slice
    // writes only its own indices from begin to end and no slice resizes the list.
    QString *out = paths.data();
    Core::inParallelRanges(count, [&items, out](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            out[i] = items.at(i).path();
    });
    return paths;
}

QSet<QString> setOf(const QStringList &paths)
{
    QSet<QString> set;
    set.reserve(paths.size());
    for (const QString &path : paths)
        set.insert(path);
    return set;
}

// The ids of the rows of `items`.
QSet<QString> idsOfRows(const QList<Core::FileItem> &items, const QList<qsizetype> &rows)
{
    QSet<QString> ids;
    ids.reserve(rows.size());
    // Each row must index into items; duplicate rows, or rows of items with the same id, collapse
    // into one entry.
    for (const qsizetype row : rows)
        ids.insert(items.at(row).id());
    return ids;
}

} // namespace

SelectionModel::SelectionModel(Displayed displayed, Core::FileSelectionStore *store, Clock clock,
                               BackgroundRunner run, QObject *parent)
    : QObject(parent), m_displayed(std::move(displayed)), m_store(store), m_clock(std::move(clock)),
      m_run(run), m_shown(this, std::move(run))
{
}

const QSet<QString> &SelectionModel::ids() const
{
    // While a large select-all is still gathering off the thread, the ids are built here from the
    // displayed items' paths instead. The background result is then not applied, because selectAll
    // checks m_idsPending.
    if (m_idsPending) {
        m_ids = setOf(pathsOf(m_displayed.items()));
        m_idsPending = false;
    }
    return m_ids;
}

qsizetype SelectionModel::count() const
{
    // With everything selected, the ids may be empty while pending or may still hold items not yet
    // pruned, so the displayed count is the answer.
    return m_everythingSelected ? m_displayed.items().size() : m_ids.size();
}

bool SelectionModel::contains(const QString &id) const
{
    // A pending set only occurs while everything is selected, so every id counts as contained
    // without waiting for the ids.
    return m_idsPending || m_ids.contains(id);
}

void SelectionModel::set(const QSet<QString> &ids)
{
    set(ids, false);
}

void SelectionModel::set(const QSet<QString> &ids, bool reveal)
{
    // A reveal request always goes through, even for the same ids. A pending set is replaced even
    // when it equals the current, empty, ids.
    if (!m_idsPending && ids == m_ids && !reveal)
        return;
    m_everythingSelected = false;
    replaceIds(ids);
    // This is set after replaceIds, because replaceIds clears it.
    m_revealPending = reveal;
    publish();
    Q_EMIT changed();
}

void SelectionModel::replaceIds(QSet<QString> ids)
{
    // Every replacement bumps the generation, so a background task started before it finds a
    // different number and drops its result.
    ++m_generation;
    m_idsPending = false;
    m_revealPending = false;
    m_ids = std::move(ids);
}

namespace {

QSet<QString> idsOfPaths(const QStringList &paths)
{
    QSet<QString> ids;
    for (const QString &path : paths)
        ids.insert(Core::UrlPath::standardized(path));
    return ids;
}

} // namespace

void SelectionModel::selectPaths(const QStringList &paths)
{
    set(idsOfPaths(paths), false);
}

// An empty list selects nothing and asks for no reveal.
void SelectionModel::selectAndReveal(const QStringList &paths)
{
    set(idsOfPaths(paths), !paths.isEmpty());
}

// A large folder's paths are put together, and their set made, off the main thread;
// the views select every row meanwhile, and anything that needs the ids themselves
// gathers them on the spot.
void SelectionModel::selectAll()
{
    const QList<Core::FileItem> &items = m_displayed.items();
    // Small listings, or a model with no runner, are handled on this thread. For example, a
    // listing below largeCount builds all its paths here and returns early when they equal the
    // current ids.
    if (items.size() < IndexedItems::largeCount || !m_run) {
        const QStringList paths = pathsOf(items);
        QSet<QString> all = setOf(paths);
        if (all == m_ids && !m_idsPending)
            return;
        replaceIds(std::move(all));
        m_everythingSelected = true;
        // The paths are already made, so they go to the store directly rather than through
        // publish, which would build them again.
        if (m_store)
            m_store->setPaths(paths);
        Q_EMIT changed();
        return;
    }
    // Everything is already selected, and its ids may still be gathering, so there is nothing to
    // redo.
    if (m_everythingSelected)
        return;
    // The ids are emptied and marked pending. Until the gathering lands, contains answers true and
    // count gives the displayed size.
    replaceIds({});
    m_everythingSelected = true;
    m_idsPending = true;
    struct Gathered
    {
        QStringList paths;
        QSet<QString> ids;
    };
    // The worker fills this object and the finishing step, which runs later, reads it. The worker
    // captures its own copy of the item list.
    auto gathered = std::make_shared<Gathered>();
    m_run(
        this,
        [gathered, items] {
            gathered->paths = pathsOf(items);
            gathered->ids = setOf(gathered->paths);
        },
        [this, gathered, generation = m_generation] {
            // Any set, prune or selectAll since then has bumped the generation, so this result
            // belongs to an older selection.
            if (generation != m_generation)
                return;
            // If ids() gathered the ids on the spot meanwhile, those are kept and only the store
            // is told.
            if (m_idsPending) {
                m_ids = std::move(gathered->ids);
                m_idsPending = false;
            }
            if (m_store)
                m_store->setPaths(gathered->paths);
        });
    Q_EMIT changed();
}

void SelectionModel::itemsReplaced()
{
    const QList<Core::FileItem> &before = m_shown.items();
    // If there is no way to tell that nothing was added, or if items were added, a select-all no
    // longer covers every item and falls back to the explicit ids.
    if (!m_displayed.addsNothingTo || !m_displayed.addsNothingTo(before))
        m_everythingSelected = false;
    const QList<Core::FileItem> &now = m_displayed.items();
    const bool sameRows = m_displayed.keepsRowsOf && m_displayed.keepsRowsOf(before);
    // The index keeps its details when the rows are unchanged; otherwise it is rebuilt from the
    // new list.
    if (!m_shown.takeDetails(now, sameRows))
        m_shown.reset(now);
}

const IndexedItems &SelectionModel::shown() const
{
    const QList<Core::FileItem> &now = m_displayed.items();
    // The index is rebuilt lazily when the displayed list uses another buffer or has another size
    // than the list it indexed.
    if (now.constData() != m_shown.items().constData() || now.size() != m_shown.count())
        m_shown.reset(now);
    return m_shown;
}

void SelectionModel::prune(bool keep)
{
    if (isEmpty())
        return;
    // When keep is false, the selection is cleared outright, including a select-all.
    if (!keep) {
        m_everythingSelected = false;
        replaceIds({});
        publish();
        Q_EMIT changed();
        return;
    }
    // The same entries keep the ids of every item; a selection of every item stays so
    // while no item is added (itemsReplaced), whatever it loses.
    if (m_everythingSelected && m_displayed.keepsEntriesOf &&
        m_displayed.keepsEntriesOf(m_shown.items()))
        return;
    const QList<Core::FileItem> &now = m_displayed.items();
    // Large listings prune off the thread, and the ids stay as they are until then.
    if (now.size() >= IndexedItems::largeCount && m_run)
        return pruneInBackground();
    // Rows inside open folders are shown as much as the folder's own items, so a
    // selected child row stays selected while it still exists.
    QSet<QString> kept = idsOfRows(now, Core::FileItemIndex::scanFor(now, ids()));
    // Nothing was lost, so there is no new generation, no publish and no signal.
    if (kept == m_ids)
        return;
    // The select-all flag survives the replacement; only the ids of vanished items go.
    const bool everything = m_everythingSelected;
    replaceIds(std::move(kept));
    m_everythingSelected = everything;
    publish();
    Q_EMIT changed();
}

// The ids of items no longer displayed go a little later: until then they only count
// in the number selected, since everything that acts on the selection takes the
// displayed items among it.
void SelectionModel::pruneInBackground()
{
    // ids() runs here on the main thread before capture, so a pending set is gathered first. The
    // worker then scans copies of the items and the ids.
    auto kept = std::make_shared<QSet<QString>>();
    m_run(
        this,
        [kept, items = m_displayed.items(), ids = ids()] {
            *kept = idsOfRows(items, Core::FileItemIndex::scanFor(items, ids));
        },
        [this, kept, generation = m_generation] {
            // The result is dropped when any replacement came first, and unchanged ids need no
            // publish.
            if (generation != m_generation || *kept == m_ids)
                return;
            const bool everything = m_everythingSelected;
            replaceIds(std::move(*kept));
            m_everythingSelected = everything;
            publish();
            Q_EMIT changed();
        });
}

QList<qsizetype> SelectionModel::selectedRows() const
{
    if (isEmpty())
        return {};
    if (m_everythingSelected) {
        QList<qsizetype> all(m_displayed.items().size());
        // Every row in order: for example, three displayed items give rows 0, 1 and 2.
        std::iota(all.begin(), all.end(), 0);
        return all;
    }
    return shown().rowsOf(m_ids);
}

QList<Core::FileItem> SelectionModel::items() const
{
    if (m_everythingSelected)
        return m_displayed.items();
    QList<Core::FileItem> selected;
    const QList<qsizetype> rows = selectedRows();
    selected.reserve(rows.size());
    // The rows index into the index's items, which shown() has just matched to the displayed list.
    const QList<Core::FileItem> &items = shown().items();
    for (const qsizetype row : rows)
        selected.append(items.at(row));
    return selected;
}

QStringList SelectionModel::paths() const
{
    // All displayed paths, built in parallel slices.
    if (m_everythingSelected)
        return pathsOf(m_displayed.items());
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
    if (isEmpty())
        return std::nullopt;
    const QList<Core::FileItem> &displayed = m_displayed.items();
    // With everything selected, the first displayed item is the answer, or none for an empty
    // listing.
    if (m_everythingSelected)
        return displayed.isEmpty() ? std::nullopt : std::optional(displayed.first());
    const QList<qsizetype> rows = shown().rowsOf(m_ids);
    if (rows.isEmpty())
        return std::nullopt;
    return shown().items().at(rows.first());
}

QList<QUrl> SelectionModel::dragUrls(const Core::FileItem &item) const
{
    // Dragging a selected item drags the whole selection; dragging any other item drags only that
    // item and leaves the selection unchanged.
    if (contains(item.id()))
        return urls();
    return {item.url()};
}

void SelectionModel::selectOnPress(const Core::FileItem &item)
{
    // Pressing an item that is already selected keeps a multiple selection, so a drag can carry
    // all of it.
    if (!contains(item.id()))
        set({item.id()});
}

void SelectionModel::selectForMenu(const Core::FileItem &item)
{
    // An item that is already selected keeps the current selection, and an item that no row shows
    // is ignored.
    if (contains(item.id()) || shown().rowsOf({item.id()}).isEmpty())
        return;
    m_anchor = item.id();
    set({item.id()});
}

void SelectionModel::click(const Core::FileItem &item, ClickKind kind)
{
    const ClickedSelection clicked =
        clickedSelection(m_displayed.items(), ids(), m_anchor, item.id(), kind);
    // The anchor returned by clickedSelection is kept for the next click.
    m_anchor = clicked.anchor;
    set(clicked.selection);
}

void SelectionModel::typeAhead(const QString &text)
{
    // When a pick is made, the anchor moves to it and only that item is selected; with no pick,
    // the selection stays as it is.
    if (const auto id = typeAheadPick(m_displayed.items(), m_typeAhead, text, m_clock())) {
        m_anchor = *id;
        set({*id});
    }
}

// A large selection's paths are put together off the main thread; the store holds the
// earlier ones until they are in.
void SelectionModel::publish()
{
    if (!m_store)
        return;
    // A small explicit selection is published at once.
    if (!m_everythingSelected && m_ids.size() < IndexedItems::largeCount)
        return m_store->setPaths(paths());
    if (!m_run)
        return m_store->setPaths(paths());
    auto paths = std::make_shared<QStringList>();
    m_run(
        this,
        [paths, items = m_displayed.items(), ids = m_ids, all = m_everythingSelected] {
            if (all) {
                *paths = pathsOf(items);
                return;
            }
            // Otherwise only the selected rows' paths go to the store, in the order scanFor
            // returns them.
            for (const qsizetype row : Core::FileItemIndex::scanFor(items, ids))
                paths->append(items.at(row).path());
        },
        [this, paths, generation = m_generation] {
            // A result for an older selection is dropped, and the store keeps the paths it had.
            if (generation == m_generation)
                m_store->setPaths(*paths);
        });
}

} // namespace Browser
