#include "ui/item_rows.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>

namespace Browser::Ui {

int ItemRows::rowOf(const QString &id) const
{
    if (m_index.isEmpty() && !m_items.isEmpty()) {
        m_index.reserve(m_items.size());
        for (int row = 0; row < count(); ++row)
            m_index.insert(m_items.at(row).id(), row);
    }
    return m_index.value(id, -1);
}

bool ItemRows::takeDetails(const QList<Core::FileItem> &items)
{
    const bool sameRows = !m_items.isEmpty() && m_items.size() == items.size() &&
                          std::equal(m_items.cbegin(), m_items.cend(), items.cbegin(),
                                     [](const Core::FileItem &x, const Core::FileItem &y) {
                                         return x.hasSamePath(y);
                                     });
    if (sameRows)
        m_items = items;
    return sameRows;
}

void ItemRows::reset(const QList<Core::FileItem> &items)
{
    m_items = items;
    m_index.clear();
}

QIcon standardItemIcon(const Core::FileItem &item)
{
    return QApplication::style()->standardIcon(item.isDirectory() ? QStyle::SP_DirIcon
                                                                  : QStyle::SP_FileIcon);
}

} // namespace Browser::Ui
