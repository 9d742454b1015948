#pragma once

#include "browser/browser_services.h"
#include "core/background_pool.h"
#include "core/file_item.h"
#include "core/file_sort_order.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace Core {
class FileListCache;
}

namespace Browser {

// A listing in name order (fresh from a lister, or from the shared cache, which keeps
// that order) sorted into `order`. Name order itself costs nothing; any other order of
// a large folder takes long enough that fresh listings are sorted off the main thread.
QList<Core::FileItem> sortedListing(QList<Core::FileItem> byName, const Core::FileSortOrder &order);
// Whether a listing in name order needs sorting for `order`.
bool isNameOrder(const Core::FileSortOrder &order);
// Listings this long are sorted, and compared with what is shown, off the main thread:
// sorting a hundred thousand records takes tens of milliseconds, a million a good part of
// a second.
inline constexpr qsizetype sortOffMainThreadFrom = 20000;

// How a list made off the main thread compares with the one shown when it was started,
// found there too, so that the main thread need not compare a million records to tell.
struct ListingComparison
{
    QList<Core::FileItem> shown;
    bool sameRows = false;    // the same entries in the same rows
    bool equal = false;       // and with the same details
    bool sameEntries = false; // known beforehand: the list is the shown one in another order
    bool noneAdded = false;   // every entry of the list was shown (some may be gone)

    void compare(const QList<Core::FileItem> &made);
    // Whether it was made against `current`, the list shown now.
    bool isAbout(const QList<Core::FileItem> &current) const;
};

// The listings of folders a browser shows besides its own: the children of folders
// open in the outline, and the folders shown as columns. A folder seen before comes
// from the shared cache at once and is listed again in the background; one never seen
// shows empty until its listing, made off the main thread, is in (a folder may hold a
// million entries, or lie on a mount that never answers). Owned by the browser's outline
// or column state; main thread.
//
// Listings finish out of order, so every entry remembers when the listing it holds was
// started: a listing never replaces one that started after it, and a listing made with
// another hidden-files setting than the browser's current one is dropped.
class FolderListings : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        Core::FileListCache *cache = nullptr;
        Lister lister;
        BackgroundRunner runInBackground;
        // What the browser shows at the moment of asking.
        std::function<bool()> showHidden;
        std::function<Core::FileSortOrder()> sortOrder;
        // Lists a folder; none: with `runInBackground`.
        DiskRunner readDisk;
        // Tells when a disk that refused a listing answers again; none: a folder it
        // refused keeps what it shows until it is loaded or reloaded again.
        DiskRoomWaiter whenDiskHasRoom;
    };

    // Where a fresh set of listings goes besides this table: column listings also
    // refresh the shared cache, the outline's children do not.
    enum class CacheRefresh
    {
        Store,
        Skip
    };

    // Listings made together by one reload, each with the start number it took, sorted
    // in the order the browser had when they started, and compared with what the folders
    // showed then.
    struct Batch
    {
        QHash<QString, QList<Core::FileItem>> byName; // for the shared cache
        QHash<QString, QList<Core::FileItem>> listings;
        QHash<QString, ListingComparison> comparisons;
        quint64 startedAt = 0;
        bool showHidden = false;
        Core::FileSortOrder sortOrder;
    };

    FolderListings(Services services, CacheRefresh refresh, QObject *parent = nullptr);

    // The sorted listing of a folder, or null while it has none.
    const QList<Core::FileItem> *find(const QString &folder) const;
    QStringList folders() const { return m_entries.keys(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // Fills the folder's entry unless it has one (see the class comment).
    void load(const QString &folder);
    void clear();
    // Sorts every entry again by the browser's current order.
    void resort();

    // What each folder shows now, for a reload to compare its listings with.
    QHash<QString, QList<Core::FileItem>> shown() const;
    // A reload's listings, off the main thread: each folder listed with `hidden`, sorted
    // in `order` and compared with what it showed (`shown`).
    static Batch listAll(const Lister &lister, const QStringList &folders, bool hidden,
                         quint64 startedAt, const Core::FileSortOrder &order,
                         const QHash<QString, QList<Core::FileItem>> &shown = {});
    // Stores a reload's listings in the shared cache when this table does that.
    void refreshCache(const Batch &batch) const;
    // Takes a reload's listings for the folders that still have an entry; returns
    // whether anything shown changed. Announces nothing: the reload does once, and then
    // forgets what the listings replaced.
    bool apply(const Batch &batch);
    // While a change of the listings is announced: whether the folder's listing holds the
    // entries of `before` (what it held until then) in the same rows, with new details at
    // most, as its listing found off the main thread. Views then keep their rows.
    bool keepsRowsOf(const QString &folder, const QList<Core::FileItem> &before) const;
    void forgetReplaced() { m_replaced.clear(); }

Q_SIGNALS:
    // An entry was filled or replaced outside a reload.
    void changed();

private:
    struct Entry
    {
        QList<Core::FileItem> items;
        quint64 startedAt = 0;
        bool showHidden = false;
    };

    void refreshInBackground(const QString &folder);
    void refreshRefused(const QString &folder);
    // Sorts a listing of the folder in the browser's order off the main thread, then
    // takes it as listed at `startedAt`.
    void sortInBackground(const QString &folder, const QList<Core::FileItem> &items,
                          quint64 startedAt, bool hidden);
    bool take(const QString &folder, const QList<Core::FileItem> &items, quint64 startedAt,
              bool hidden, const Core::FileSortOrder &sortedIn,
              const ListingComparison *compared = nullptr);
    // A refresh that is done may hold the last hold on the listing a folder showed
    // before: a large one is dropped on a worker.
    template <typename Done> void letGo(std::shared_ptr<Done> done, qsizetype shownBefore)
    {
        if (shownBefore >= sortOffMainThreadFrom)
            Core::releaseInBackground(std::move(done));
    }

    Services m_services;
    CacheRefresh m_refresh;
    QHash<QString, Entry> m_entries;
    // The folders whose listing a disk refused, listed again once it answers.
    QSet<QString> m_refused;
    // The listings replaced by ones of the same rows, while the change is announced.
    struct Replaced
    {
        const Core::FileItem *data = nullptr;
        qsizetype count = 0;
    };
    QHash<QString, Replaced> m_replaced;
};

} // namespace Browser
