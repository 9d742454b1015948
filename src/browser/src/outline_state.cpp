#include "browser/outline_state.h"

#include "core/outline_flattener.h"

namespace Browser {

OutlineState::OutlineState(FolderListings::Services services, QObject *parent)
    : QObject(parent),
      m_children(new FolderListings(std::move(services), FolderListings::CacheRefresh::Skip, this))
{
    // A background refresh of an open folder's children shows up in the rows.
    connect(m_children, &FolderListings::changed, this, [this] {
        rebuild();
        Q_EMIT rowsChanged();
    });
}

bool OutlineState::canExpand(const Core::FileItem &item)
{
    return item.isPlainFolder();
}

QList<Core::FileItem> OutlineState::childrenOf(const Core::FileItem &folder) const
{
    const QList<Core::FileItem> *listed = m_children->find(folder.id());
    return listed ? *listed : QList<Core::FileItem>();
}

void OutlineState::setTopLevel(const QList<Core::FileItem> &items)
{
    m_topLevel = items;
    rebuild();
}

// Nothing open is the usual case, and a folder of a hundred thousand files must not be
// copied row by row for it: the rows are then the listing itself, every depth 0.
void OutlineState::rebuild()
{
    m_depth.clear();
    if (m_expanded.isEmpty()) {
        m_rows = m_topLevel;
        return;
    }
    QList<Core::OutlineFlattener::Row> flat;
    flat.reserve(m_topLevel.size());
    QSet<QString> visiting;
    Core::OutlineFlattener::flatten(m_topLevel, 0, flat, m_expanded, visiting,
                                    [this](const Core::FileItem &f) { return childrenOf(f); });
    m_rows.clear();
    m_rows.reserve(flat.size());
    for (const Core::OutlineFlattener::Row &row : std::as_const(flat)) {
        m_rows.append(row.item);
        // The first depth of an item wins; depth 0 is what an absent entry answers.
        if (row.depth > 0 && !m_depth.contains(row.item.id()))
            m_depth.insert(row.item.id(), row.depth);
    }
}

void OutlineState::toggleExpansion(const Core::FileItem &item)
{
    if (!canExpand(item))
        return;
    if (m_expanded.remove(item.id())) {
        rebuild();
        Q_EMIT rowsChanged();
        return;
    }
    m_expanded.insert(item.id());
    // Loading announces a new listing itself; a known one only needs the rows.
    if (m_children->find(item.id())) {
        rebuild();
        Q_EMIT rowsChanged();
    } else {
        m_children->load(item.id());
    }
}

void OutlineState::reset()
{
    m_expanded.clear();
    m_children->clear();
    rebuild();
}

void OutlineState::resort()
{
    m_children->resort();
    rebuild();
}

std::optional<Core::FileItem> OutlineState::parentRow(const Core::FileItem &item) const
{
    const qint64 d = depth(item.id());
    if (d == 0)
        return std::nullopt;
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).id() == item.id()) {
            index = i;
            break;
        }
    for (qsizetype i = index - 1; i >= 0; --i)
        if (depth(m_rows.at(i).id()) == d - 1)
            return m_rows.at(i);
    return std::nullopt;
}

} // namespace Browser
