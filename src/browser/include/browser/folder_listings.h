#pragma once

#include "browser/browser_services.h"
#include "core/file_item.h"
#include "core/file_sort_order.h"

#include <QHash>
#include <QList>
#include <QObject>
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

// The listings of folders a browser shows besides its own: the children of folders
// open in the outline, and the folders shown as columns. A folder seen before comes
// from the shared cache at once and is listed again in the background; one never seen
// is listed on the spot. Owned by the browser's outline or column state; main thread.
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
    };

    // Where a fresh set of listings goes besides this table: column listings also
    // refresh the shared cache, the outline's children do not.
    enum class CacheRefresh
    {
        Store,
        Skip
    };

    // Listings made together by one reload, each with the start number it took, sorted
    // in the order the browser had when they started.
    struct Batch
    {
        QHash<QString, QList<Core::FileItem>> byName; // for the shared cache
        QHash<QString, QList<Core::FileItem>> listings;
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

    // A reload's listings, off the main thread: each folder listed with `hidden` and
    // sorted in `order`.
    static Batch listAll(const Lister &lister, const QStringList &folders, bool hidden,
                         quint64 startedAt, const Core::FileSortOrder &order);
    // Stores a reload's listings in the shared cache when this table does that.
    void refreshCache(const Batch &batch) const;
    // Takes a reload's listings for the folders that still have an entry; returns
    // whether anything shown changed. Announces nothing: the reload does once.
    bool apply(const Batch &batch);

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

    QList<Core::FileItem> sorted(QList<Core::FileItem> items) const;
    void refreshInBackground(const QString &folder);
    bool take(const QString &folder, const QList<Core::FileItem> &items, quint64 startedAt,
              bool hidden, const Core::FileSortOrder &sortedIn);

    Services m_services;
    CacheRefresh m_refresh;
    QHash<QString, Entry> m_entries;
};

} // namespace Browser
