#pragma once

#include "browser/folder_listings.h"
#include "core/file_item.h"
#include "core/file_sort_order.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Browser {

class FolderSearch;
class OutlineState;
class SelectionModel;
struct BrowserServices;

// The listing of the folder a browser shows: its items in the browser's sort order,
// shown at once from the cache and read again off the main thread (a large folder's
// names first, its tags after the paint), the free space of its volume, and the
// listings of the open outline folders and the columns that each reading refreshes. A
// later reading supersedes an earlier one; only the newest publishes. Owned by the
// browser, which tells it the folder and the hidden-files setting.
class BrowserListing : public QObject
{
    Q_OBJECT
public:
    // What a listing reads and refreshes besides its own items.
    struct Parts
    {
        OutlineState &outline;
        FolderListings &columns;
        FolderSearch &search;
        SelectionModel &selection;
    };

    BrowserListing(const BrowserServices &services, Parts parts,
                   std::function<QString()> currentFolder, std::function<bool()> showHidden,
                   QObject *parent = nullptr);
    ~BrowserListing() override;

    // A large folder's names, with the statuses of the rows a window shows first, show
    // before its entries are read (a second read of the folder); that read starts at
    // once, or once the browser has painted the names (a start-up, where every
    // processor serves that paint).
    enum class NamesFirst
    {
        WhenLarge,
        UntilPainted
    };
    // Lists the folder again: at once from the cache when it holds it (else empty unless
    // the selection is kept), then afresh in the background.
    void reload(bool keepSelection, NamesFirst namesFirst = NamesFirst::WhenLarge);
    // Whether the newest reading, still under way, is of this folder with this setting.
    bool isListing(const QString &folder, bool showHidden) const;
    // Whether the folder shown has shown no listing yet (its first one is being read):
    // its items are not known to be none. itemsChanged tells when this ends.
    bool isLoading() const { return m_loading; }
    // Whether the first listing of the folder shown was refused, its disk having too much
    // work waiting (a mount that stopped answering, most likely): nothing of it is known.
    // It is asked for again once that disk answers, or at the next reload. itemsChanged
    // tells when this begins and ends.
    bool isRefusedByDisk() const { return m_refusedByDisk; }
    // The browser painted for the first time: a reading held until then starts.
    void viewPainted();

    const QList<Core::FileItem> &items() const { return m_items; }
    // While itemsChanged is told: whether the items shown now are the entries of
    // `before` (the list shown until then) in the same rows, with new details at most,
    // or in any order (a sort); the listing that replaced it found so off the main
    // thread. Views then keep their rows and only redraw them, and a selection of every
    // item stays one.
    bool keepsRowsOf(const QList<Core::FileItem> &before) const;
    bool keepsEntriesOf(const QList<Core::FileItem> &before) const;
    // Whether every item shown now was among `before` (some of those may be gone).
    bool addsNothingTo(const QList<Core::FileItem> &before) const;
    std::optional<qint64> freeSpace() const { return m_freeSpace; }
    quint64 reloadGeneration() const { return m_reloadGeneration; }

    const Core::FileSortOrder &sortOrder() const { return m_sortOrder; }
    // A header click: the first click on a column uses its natural direction, the
    // order is stored for later browsers and the listings are sorted again.
    void setSortOrder(const Core::FileSortOrder &order);

Q_SIGNALS:
    void itemsChanged();
    // A column's listing was filled or replaced.
    void columnsChanged();
    void freeSpaceChanged();
    void sortOrderChanged();
    // The listing of the shown folder now in force was applied.
    void listed();

private:
    struct Listing;

    static void listFolder(Listing &listing, const Lister &lister, const EntryLister &listEntries,
                           const TagReader &readTags);
    void readPendingTags(const std::shared_ptr<Listing> &listing);
    void startListing(const std::shared_ptr<Listing> &listing);
    void listingRefused(const Listing &listing);
    bool listNamesFirst(const std::shared_ptr<Listing> &listing, NamesFirst namesFirst);
    void startHeldListing();
    static void addShownColumn(Listing &listing);
    void applyListing(const Listing &listing);
    void letGo(std::shared_ptr<Listing> listing);
    void showItems(const QList<Core::FileItem> &items, const Core::FileSortOrder &order,
                   bool foldersChanged, const ListingComparison *compared = nullptr);
    // `permutesShown`: the items are those shown, to be put in another order.
    void showSorted(const QList<Core::FileItem> &items, bool foldersChanged,
                    bool permutesShown = false);
    void announceItems();
    bool applyFolderListings(const Listing &listing);
    void resortAll();
    void applySortDefaults();

    const BrowserServices &m_services;
    Parts m_parts;
    std::function<QString()> m_currentFolder;
    std::function<bool()> m_showHidden;
    QList<Core::FileItem> m_items;
    Core::FileSortOrder m_sortOrder;
    std::optional<Core::FileSortColumn> m_lastSortColumn;
    std::optional<qint64> m_freeSpace;
    quint64 m_reloadGeneration = 0;
    bool m_loading = true;
    bool m_refusedByDisk = false;
    // The reload whose listing a disk refused, to be asked for again once the disk
    // answers, unless another reload came first; and the folders whose disk's answer is
    // awaited.
    std::optional<quint64> m_refusedGeneration;
    QSet<QString> m_roomAwaited;
    // Raised whenever the items shown are replaced or asked to be: a sort made off the
    // main thread shows only while it is still the newest.
    quint64 m_showGeneration = 0;
    // While itemsChanged is told: the list the items shown replaced, and whether they
    // hold its entries in its rows or in another order. Only then is that list known to
    // be alive: the views still hold it.
    struct Replaced
    {
        const Core::FileItem *data = nullptr;
        qsizetype count = 0;
        bool sameRows = false;
        bool sameEntries = false;
        bool noneAdded = false;
    };
    Replaced m_replaced;
    // The latest listing, while it is under way: the folder and the hidden-files setting
    // it lists with.
    struct ListingUnderWay
    {
        QString folder;
        bool showHidden = false;
        bool reading = false; // its full reading has started
    };
    std::optional<ListingUnderWay> m_listingUnderWay;
    // A re-reading of the folder was asked for while one was under way: one more starts
    // once that one is shown.
    bool m_listAgain = false;
    // The items shown are a listing whose tags are still being read, or the names of a
    // folder whose entries are still being read: they are lent to no later listing.
    bool m_itemsLackTags = false;
    // The full reading of a folder whose names are shown, waiting for the browser's
    // first paint (NamesFirst::UntilPainted).
    std::shared_ptr<Listing> m_heldListing;
    bool m_viewPainted = false;
};

} // namespace Browser
