#include "remote_server/remote_file_provider.h"

#include "core/localized_text.h"
#include "core/path_list_store.h"
#include "core/thumbnail_maker.h"
#include "core/work.h"
#include "platform/file_system.h"
#include "sidebar/directory_store.h"
#include "sidebar/obsidian_vaults.h"

#include <QDir>

#include <algorithm>

namespace Remote::Server {

using Protocol::RemoteEntry;
using Protocol::RemoteInbound;
using Protocol::RemoteShelfItem;
using Protocol::RemoteShelfSection;

namespace {

// Previews waiting or being made. A companion asking for more at once gets "no preview"
// for the rest at once, rather than a queue that grows without end; each preview is
// itself bounded in memory and time, so the waiting ones are soon through.
constexpr int previewQueueLimit = 32;

QString lastComponent(const QString &path)
{
    const QString last = path.section(QLatin1Char('/'), -1);
    return last.isEmpty() ? QStringLiteral("/") : last;
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : path.first(slash);
}

RemoteShelfItem folderItem(const Core::RegisteredDirectory &directory)
{
    RemoteShelfItem item{directory.path, directory.name(), true, {}};
    for (const Core::RegisteredDirectory &child : directory.children)
        item.children.append(folderItem(child));
    return item;
}

RemoteEntry entryOf(const Core::FileItem &item)
{
    const qint64 modified = item.modifiedForSort();
    return {item.name(), item.path(), item.isDirectory(),
            item.isDirectory() ? 0 : std::max<qint64>(item.size().value_or(0), 0),
            modified == Core::FileItem::absentTime ? 0.0 : double(modified) / 1e9};
}

RemoteInbound replyFor(const QString &path, const RemotePreviewOutcome &outcome)
{
    using Kind = RemotePreviewOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Text:
        return RemoteInbound::PreviewText{path, outcome.text, outcome.truncated};
    case Kind::Image:
        return RemoteInbound::PreviewImage{path, outcome.jpeg};
    case Kind::NoPreview:
        return RemoteInbound::PreviewFailed{
            path, Core::localizedText(QStringLiteral("見た目を作れません"),
                                      QStringLiteral("No preview available"))};
    case Kind::CannotOpen:
        break;
    }
    return RemoteInbound::PreviewFailed{
        path, Core::localizedText(QStringLiteral("開けません"), QStringLiteral("Can't open this"))};
}

} // namespace

RemoteFileProvider::RemoteFileProvider(Core::FileItem::Services files, Stores stores,
                                       Reveal onReveal, QObject *parent,
                                       RemoteThumbnailer thumbnailer)
    : QObject(parent), m_files(files), m_stores(stores), m_onReveal(std::move(onReveal)),
      m_thumbnailer(thumbnailer ? std::move(thumbnailer) : browserThumbnailer(files.fileSystem))
{
}

// Previews still being made are not waited for: their answers go with this object.
RemoteFileProvider::~RemoteFileProvider() = default;

RemoteThumbnailer RemoteFileProvider::browserThumbnailer(Platform::FileSystem &fileSystem)
{
    // The desktop's shared thumbnails are at most 1024 pixels, smaller than a preview,
    // so they are not looked up.
    return [&fileSystem](const QString &path, QSize bound) {
        auto made = Core::makeThumbnail(fileSystem, path, std::min(bound.width(), bound.height()),
                                        Core::ThumbnailOptions{});
        return made ? std::move(*made) : QImage();
    };
}

bool RemoteFileProvider::isFolder(const QString &path) const
{
    const Platform::Result<Platform::EntryStatus> status =
        m_files.fileSystem.status(path, Platform::Links::Follow);
    return status && status->isDirectory();
}

QList<RemoteShelfItem> RemoteFileProvider::existingItems(const QStringList &paths) const
{
    QList<RemoteShelfItem> items;
    for (const QString &path : paths) {
        const Platform::Result<Platform::EntryStatus> status =
            m_files.fileSystem.status(path, Platform::Links::Follow);
        if (!status)
            continue;
        items.append({path, lastComponent(path), status->isDirectory(), {}});
    }
    return items;
}

QList<RemoteShelfItem> RemoteFileProvider::vaultItems() const
{
    QStringList paths;
    if (m_stores.vaults) {
        for (const Sidebar::ObsidianVault &vault : m_stores.vaults->vaults())
            paths.append(QDir::cleanPath(vault.path));
    }
    return existingItems(paths);
}

QList<RemoteShelfSection> RemoteFileProvider::shelf() const
{
    QList<RemoteShelfSection> sections;
    for (const Sidebar::SidebarCategory &category : m_stores.directories.categories()) {
        RemoteShelfSection section{QStringLiteral("category"), category.name, {}};
        for (const Core::RegisteredDirectory &directory : category.directories)
            section.items.append(folderItem(directory));
        sections.append(section);
    }
    const auto add = [&](const char *kind, const QString &title, const Core::PathListStore &list) {
        sections.append({QLatin1String(kind), title, existingItems(list.paths())});
    };
    add("shelf", Core::localizedText(QStringLiteral("シェルフ"), QStringLiteral("Shelf")),
        m_stores.shelf);
    add("pinned", Core::localizedText(QStringLiteral("ピン留め"), QStringLiteral("Pinned")),
        m_stores.pinned);
    add("recentFolders",
        Core::localizedText(QStringLiteral("最近開いたディレクトリ"),
                            QStringLiteral("Recent Folders")),
        m_stores.recentDirectories);
    add("recentFiles",
        Core::localizedText(QStringLiteral("最近開いたファイル"), QStringLiteral("Recent Files")),
        m_stores.recentFiles);
    // The section keeps the notes application's own name in every language.
    sections.append({QStringLiteral("obsidian"), QStringLiteral("Obsidian"), vaultItems()});
    sections.removeIf([](const RemoteShelfSection &section) { return section.items.isEmpty(); });
    return sections;
}

std::optional<QList<RemoteEntry>> RemoteFileProvider::list(const QString &folder) const
{
    return entries(folder, listingLimit);
}

std::optional<QList<RemoteEntry>> RemoteFileProvider::entries(const QString &folder,
                                                              qsizetype limit) const
{
    // The listing itself reports an unreadable folder as empty, so readability is
    // checked first.
    if (!isFolder(folder) || !m_files.fileSystem.openDirectory(folder))
        return std::nullopt;
    // Listed in name order already; the stable partition keeps it within each group.
    QList<Core::FileItem> items = Core::FileItem::list(m_files, folder, false);
    std::stable_partition(items.begin(), items.end(),
                          [](const Core::FileItem &item) { return item.isDirectory(); });
    QList<RemoteEntry> result;
    for (qsizetype i = 0; i < std::min(limit, items.size()); ++i)
        result.append(entryOf(items[i]));
    return result;
}

void RemoteFileProvider::reveal(const QString &path)
{
    const QString target = isFolder(path) ? path : parentOf(path);
    if (!target.isEmpty() && m_onReveal)
        m_onReveal(target);
}

void RemoteFileProvider::preview(const QString &path, PreviewReply reply)
{
    if (m_previewsUnderway >= previewQueueLimit) {
        reply(replyFor(path, {RemotePreviewOutcome::Kind::NoPreview, {}, false, {}}));
        return;
    }
    // The file system service makes plain system calls and keeps no state, so workers
    // may share it; it lives as long as the process's work may run. The preview goes on
    // the threads of the file's disk: one that stopped answering holds no others.
    auto outcome = std::make_shared<RemotePreviewOutcome>();
    const bool started = Core::Work::shared().run(
        Core::WorkShare::disk(path), this,
        [&fileSystem = m_files.fileSystem, path, thumbnailer = m_thumbnailer, outcome] {
            *outcome = makeRemotePreview(fileSystem, path, thumbnailer);
        },
        [this, path, reply, outcome] {
            --m_previewsUnderway;
            reply(replyFor(path, *outcome));
        });
    if (!started)
        return reply(replyFor(path, {RemotePreviewOutcome::Kind::NoPreview, {}, false, {}}));
    ++m_previewsUnderway;
}

} // namespace Remote::Server

// Its meta-object code here rather than with the others of the library: they hold the
// network classes, which the program keeps out of its start.
#include "remote_server/moc_remote_file_provider.cpp"
