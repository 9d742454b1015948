#pragma once

#include "browser/browser_services.h"
#include "core/file_item.h"
#include "core/file_item_index.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

namespace Browser {

// Items shown one a row in display order, with the row of each identifier found on
// demand: the rows of the views' models, and the items a selection is kept among. A
// large list is indexed off the main thread as soon as it is taken (a million rows take
// a good part of a second to index); until its index is in, a row is found by looking
// through the rows, which costs a few milliseconds even then. The object that holds
// the rows bounds the indexing's lifetime.
class IndexedItems
{
public:
    // `context` is the object that holds the rows; `run` indexes large lists (none: every
    // list is indexed where it is first looked up).
    IndexedItems(QObject *context, BackgroundRunner run);

    const QList<Core::FileItem> &items() const { return m_items; }
    const Core::FileItem &at(int row) const { return m_items.at(row); }
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    // The row of the item with `id`, or -1.
    int rowOf(QStringView id) const;
    // The rows, in order, of the items whose ids are among `ids`.
    QList<qsizetype> rowsOf(const QSet<QString> &ids) const;

    // Takes new details of the same items in the same order and answers true; a model
    // then keeps its rows and only tells that their data changed, so the view keeps its
    // place, selection and open rename field. Other items are left to reset(). A large
    // list is looked through only when `sameRows` does not already say it holds the
    // same rows: beyond a few thousand rows the comparison is left to the listing,
    // which makes it off the main thread, and without its word the rows are reset.
    bool takeDetails(const QList<Core::FileItem> &items, bool sameRows = false);
    void reset(const QList<Core::FileItem> &items);

    // Lists this long are indexed, and compared with others, off the main thread.
    static constexpr qsizetype largeCount = 8192;

private:
    void indexInBackground();
    void letGoOfLargeItems(const QList<Core::FileItem> &next);
    // The index, made on the spot for a short list; null while a long one is indexed.
    const Core::FileItemIndex *index() const;

    QObject *m_context;
    BackgroundRunner m_run;
    QList<Core::FileItem> m_items;
    mutable std::shared_ptr<const Core::FileItemIndex> m_index;
    quint64 m_generation = 0;
};

} // namespace Browser
