#include "browser/indexed_items.h"

#include "core/background_pool.h"

#include <algorithm>

namespace Browser {

IndexedItems::IndexedItems(QObject *context, BackgroundRunner run)
    : m_context(context), m_run(std::move(run))
{
}

const Core::FileItemIndex *IndexedItems::index() const
{
    if (!m_index && (m_items.size() < largeCount || !m_run))
        m_index = std::make_shared<const Core::FileItemIndex>(m_items);
    return m_index.get();
}

int IndexedItems::rowOf(QStringView id) const
{
    if (const Core::FileItemIndex *made = index())
        return int(made->rowOf(m_items, id));
    return int(Core::FileItemIndex::scan(m_items, id));
}

QList<qsizetype> IndexedItems::rowsOf(const QSet<QString> &ids) const
{
    // Many ids are found quicker by one look at every item than by lookups.
    const Core::FileItemIndex *made = ids.size() * 4 < m_items.size() ? index() : nullptr;
    return made ? made->rowsOf(m_items, ids) : Core::FileItemIndex::scanFor(m_items, ids);
}

bool IndexedItems::takeDetails(const QList<Core::FileItem> &items, bool sameRows)
{
    if (m_items.isEmpty() || m_items.size() != items.size())
        return false;
    // The index was made of rows whose paths these have too, in the same rows.
    sameRows = sameRows || m_items.constData() == items.constData();
    if (!sameRows) {
        if (items.size() >= largeCount && m_run)
            return false;
        sameRows = std::equal(
            m_items.cbegin(), m_items.cend(), items.cbegin(),
            [](const Core::FileItem &x, const Core::FileItem &y) { return x.hasSamePath(y); });
    }
    if (sameRows) {
        letGoOfLargeItems(items);
        m_items = items;
    }
    return sameRows;
}

void IndexedItems::reset(const QList<Core::FileItem> &items)
{
    letGoOfLargeItems(items);
    m_items = items;
    m_index.reset();
    ++m_generation;
    if (m_items.size() >= largeCount && m_run)
        indexInBackground();
}

// The rows replaced may be the last hold on a large list: it is dropped on a worker.
void IndexedItems::letGoOfLargeItems(const QList<Core::FileItem> &next)
{
    if (m_items.size() >= largeCount && m_run && m_items.constData() != next.constData())
        Core::releaseInBackground(std::exchange(m_items, {}));
}

void IndexedItems::indexInBackground()
{
    auto made = std::make_shared<std::shared_ptr<const Core::FileItemIndex>>();
    m_run(
        m_context,
        [made, items = m_items] { *made = std::make_shared<const Core::FileItemIndex>(items); },
        [this, made, generation = m_generation] {
            if (generation == m_generation)
                m_index = std::move(*made);
        });
}

} // namespace Browser
