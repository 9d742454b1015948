#pragma once

#include "browser/browser_services.h"
#include "browser/indexed_items.h"
#include "browser/view_mode_rules.h"
#include "core/file_item.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace Core {
class FileSelectionStore;
}

namespace Browser {

// The selection of one browser among the items it displays: the selected ids (item
// paths), the anchor of Shift clicks, typing ahead, and what every command reads of it
// (the items, paths and URLs in display order). It publishes each change to the
// application's selection store, which the palette reads. Owned by the browser.
//
// A folder may hold a million items, so nothing here puts together a path for each of
// them on the main thread: selected items are found through an index of the displayed
// items (made off the main thread), a selection of every item needs no set of its ids
// until one is asked for (it is gathered off the main thread meanwhile), and keeping
// only the ids still displayed, or publishing many paths, happens off the main thread.
class SelectionModel : public QObject
{
    Q_OBJECT
public:
    // The items the selection is kept among, and what tells, while their change is
    // announced, whether they hold the entries of the list displayed before, in its rows
    // or in any order, or hold none it did not (none: never known).
    struct Displayed
    {
        std::function<const QList<Core::FileItem> &()> items;
        std::function<bool(const QList<Core::FileItem> &before)> keepsRowsOf;
        std::function<bool(const QList<Core::FileItem> &before)> keepsEntriesOf;
        std::function<bool(const QList<Core::FileItem> &before)> addsNothingTo;
    };
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    SelectionModel(Displayed displayed, Core::FileSelectionStore *store, Clock clock,
                   BackgroundRunner run = {}, QObject *parent = nullptr);

    // The ids; a selection of every item of a large folder gathers them first.
    const QSet<QString> &ids() const;
    qsizetype count() const;
    bool isEmpty() const { return count() == 0; }
    // Asked for items displayed.
    bool contains(const QString &id) const;
    void set(const QSet<QString> &ids);
    void selectPaths(const QStringList &paths);
    // Selects what a command made or changed (a paste, a duplicate, a rename) and asks
    // the view on screen to bring the first of it into sight once it is displayed: the
    // view shows it, then calls revealed(). Any other change of the selection drops the
    // request.
    void selectAndReveal(const QStringList &paths);
    bool isRevealPending() const { return m_revealPending; }
    void revealed() { m_revealPending = false; }
    // Every displayed item (Select All).
    void selectAll();
    // Whether the selection is every displayed item, as Select All left it; views can then
    // select all their rows without looking each up.
    bool isEverythingSelected() const { return m_everythingSelected; }
    // The displayed items changed: what Select All chose stays all only when no item was
    // added.
    void itemsReplaced();
    // Keeps the ids of items still displayed (keep), or empties the selection.
    void prune(bool keep);

    // The selected displayed items, in display order, and their paths and URLs.
    QList<Core::FileItem> items() const;
    QStringList paths() const;
    QList<QUrl> urls() const;
    std::optional<Core::FileItem> first() const;
    // What a drag from `item` carries: the selection when the item is in it, else the
    // item alone.
    QList<QUrl> dragUrls(const Core::FileItem &item) const;

    // A press on an item outside the selection makes it the only selected item.
    void selectOnPress(const Core::FileItem &item);
    // A right-click on a displayed item outside the selection makes it the only selected
    // item, so that the highlight shows what the item menu acts on; on one inside the
    // selection it keeps the selection. An item not displayed (the row of a column
    // before the current folder's) changes nothing.
    void selectForMenu(const Core::FileItem &item);
    // A click on a displayed item where the view keeps no selection of its own (icon
    // grid, gallery, the current folder's column): see clickedSelection.
    void click(const Core::FileItem &item, ClickKind kind);
    // Printable text typed into a view of the items: selects the first displayed item
    // whose name begins with what was typed since the last pause, if any.
    void typeAhead(const QString &text);

Q_SIGNALS:
    void changed();

private:
    void publish();
    void set(const QSet<QString> &ids, bool reveal);
    void replaceIds(QSet<QString> ids);
    // The displayed items as the index knows them, brought up to date.
    const IndexedItems &shown() const;
    QList<qsizetype> selectedRows() const;
    void pruneInBackground();

    Displayed m_displayed;
    Core::FileSelectionStore *m_store;
    Clock m_clock;
    BackgroundRunner m_run;
    mutable QSet<QString> m_ids;
    QString m_anchor;
    bool m_everythingSelected = false;
    bool m_revealPending = false;
    // Every item is selected and its ids are still being gathered.
    mutable bool m_idsPending = false;
    // Raised by every change of the ids: work for an earlier selection is dropped.
    quint64 m_generation = 0;
    mutable IndexedItems m_shown;
    TypeAhead m_typeAhead;
};

} // namespace Browser
