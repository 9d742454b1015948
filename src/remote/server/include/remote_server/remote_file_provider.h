#pragma once

#include "core/disk_questions.h"
#include "core/file_item.h"
#include "remote_protocol/remote_file_source.h"
#include "remote_server/remote_preview.h"

#include <QObject>

#include <functional>

namespace Core {
class PathListStore;
}

namespace Sidebar {
class DirectoryStore;
class ObsidianVaultsStore;
} // namespace Sidebar

namespace Remote::Server {

// The file side of remote access: answers a companion's requests for the sidebar's
// places, folder listings, reveals and previews from the disk and the sidebar's stores
// as they are at that moment. Listings, previews and the questions whether a place is
// there and what it is are asked (and previews encoded) on the threads of the disk they
// are on, and replied on the main thread, so that a disk that stopped answering holds
// up no other request. The window makes one and hands it to the remote server, which
// does not own it.
class RemoteFileProvider final : public QObject, public Protocol::RemoteFileSource
{
    Q_OBJECT

public:
    // The stores whose entries become shelf sections; not owned, they outlive the
    // provider.
    struct Stores
    {
        const Sidebar::DirectoryStore &directories;
        const Core::PathListStore &shelf;
        const Core::PathListStore &pinned;
        const Core::PathListStore &recentDirectories;
        const Core::PathListStore &recentFiles;
        // The notes application's vaults; none without it.
        const Sidebar::ObsidianVaultsStore *vaults = nullptr;
    };
    // Shows a folder in the window.
    using Reveal = std::function<void(const QString &folder)>;

    // A listing never sends more entries than this.
    static constexpr qsizetype listingLimit = 1000;

    // Without a thumbnailer, the browser's maker makes the pictures (browserThumbnailer).
    // The disk is asked through `askDisk` (by default on the threads of each path's
    // device); the places left unanswered when `patience` gives up are left out of the
    // shelf.
    RemoteFileProvider(Core::FileItem::Services files, Stores stores, Reveal onReveal,
                       QObject *parent = nullptr, RemoteThumbnailer thumbnailer = {},
                       Core::DiskQuestionRunner askDisk = {},
                       Core::DiskPatience patience = Core::diskPatience());
    ~RemoteFileProvider() override;

    void shelf(ShelfReply reply) override;
    void list(const QString &folder, ListReply reply) override;
    void reveal(const QString &path) override;
    void preview(const QString &path, PreviewReply reply) override;

    // Thumbnails as the browser makes them: pictures decoded within a memory limit and
    // page 1 of a PDF, read through the file system service, which opens regular files
    // only. Safe on the provider's worker threads.
    static RemoteThumbnailer browserThumbnailer(Platform::FileSystem &fileSystem);

private:
    // The folder's visible entries, folders first, each group in name order, at most
    // `limit`; nothing when the path is not a folder that can be read. Safe on workers.
    static std::optional<QList<Protocol::RemoteEntry>>
    entries(const Core::FileItem::Services &files, const QString &folder, qsizetype limit);

    Core::FileItem::Services m_files;
    Stores m_stores;
    Reveal m_onReveal;
    RemoteThumbnailer m_thumbnailer;
    Core::DiskQuestionRunner m_askDisk;
    Core::DiskPatience m_patience;
    int m_previewsUnderway = 0;
};

} // namespace Remote::Server
