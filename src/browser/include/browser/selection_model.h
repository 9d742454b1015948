#pragma once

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
class SelectionModel : public QObject
{
    Q_OBJECT
public:
    using Displayed = std::function<const QList<Core::FileItem> &()>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    SelectionModel(Displayed displayed, Core::FileSelectionStore *store, Clock clock,
                   QObject *parent = nullptr);

    const QSet<QString> &ids() const { return m_ids; }
    bool isEmpty() const { return m_ids.isEmpty(); }
    bool contains(const QString &id) const { return m_ids.contains(id); }
    void set(const QSet<QString> &ids);
    void selectPaths(const QStringList &paths);
    // Every displayed item, in one pass (Select All).
    void selectAll();
    // Whether the selection is every displayed item, as Select All left it; views can then
    // select all their rows without looking each up.
    bool isEverythingSelected() const { return m_everythingSelected; }
    // The displayed items changed: what Select All chose is no longer known to be all.
    void itemsReplaced() { m_everythingSelected = false; }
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

    Displayed m_displayed;
    Core::FileSelectionStore *m_store;
    Clock m_clock;
    QSet<QString> m_ids;
    QString m_anchor;
    bool m_everythingSelected = false;
    TypeAhead m_typeAhead;
};

} // namespace Browser
