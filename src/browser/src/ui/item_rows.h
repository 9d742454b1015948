#pragma once

#include "core/file_item.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>

namespace Browser::Ui {

// The items a view's model shows, one row each in display order, with the row of each
// identifier found on demand: indexing a large folder takes long enough to be felt, and
// a hidden view may never look up a row. Held by the models of the browser's views.
class ItemRows
{
public:
    const QList<Core::FileItem> &items() const { return m_items; }
    const Core::FileItem &at(int row) const { return m_items.at(row); }
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    // The row of the item with `id`, or -1.
    int rowOf(const QString &id) const;

    // Takes new details of the same items in the same order and answers true; a model
    // then keeps its rows and only tells that their data changed, so the view keeps its
    // place, selection and open rename field. Other items are left to reset().
    bool takeDetails(const QList<Core::FileItem> &items);
    void reset(const QList<Core::FileItem> &items);

private:
    QList<Core::FileItem> m_items;
    mutable QHash<QString, int> m_index; // id -> row, built on the first lookup
};

// The style's folder or file icon, for views given no icons of the items' own. Asked for
// only when drawn: decoding it while the window is built would delay the first paint.
QIcon standardItemIcon(const Core::FileItem &item);

} // namespace Browser::Ui
