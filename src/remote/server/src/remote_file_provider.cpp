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

bool isFolderOn(Platform::FileSystem &fileSystem, const QString &path)
{
    const Platform::Result<Platform::EntryStatus> status =
        fileSystem.status(path, Platform::Links::Follow);
    return status && status->isDirectory();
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
                                       RemoteThumbnailer thumbnailer,
                                       Core::DiskQuestionRunner askDisk,
                                       Core::DiskPatience patience)
    : QObject(parent), m_files(files), m_stores(stores), m_onReveal(std::move(onReveal)),
      m_thumbnailer(thumbnailer ? std::move(thumbnailer) : browserThumbnailer(files.fileSystem)),
      m_askDisk(askDisk ? std::move(askDisk) : Core::diskQuestionsOnWork()),
      m_patience(std::move(patience))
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

void RemoteFileProvider::shelf(ShelfReply reply)
{
    QList<RemoteShelfSection> sections;
    for (const Sidebar::SidebarCategory &category : m_stores.directories.categories()) {
        RemoteShelfSection section{QStringLiteral("category"), category.name, {}};
        for (const Core::RegisteredDirectory &directory : category.directories)
            section.items.append(folderItem(directory));
        sections.append(section);
    }
    // The lists' sections, each to hold the paths that are there once the disk has said.
    QList<std::pair<RemoteShelfSection, QStringList>> lists;
    const auto add = [&](const char *kind, const QString &title, const QStringList &paths) {
        lists.append({{QLatin1String(kind), title, {}}, paths});
    };
    add("shelf", Core::localizedText(QStringLiteral("シェルフ"), QStringLiteral("Shelf")),
        m_stores.shelf.paths());
    add("pinned", Core::localizedText(QStringLiteral("ピン留め"), QStringLiteral("Pinned")),
        m_stores.pinned.paths());
    add("recentFolders",
        Core::localizedText(QStringLiteral("最近開いたディレクトリ"),
                            QStringLiteral("Recent Folders")),
        m_stores.recentDirectories.paths());
    add("recentFiles",
        Core::localizedText(QStringLiteral("最近開いたファイル"), QStringLiteral("Recent Files")),
        m_stores.recentFiles.paths());
    QStringList vaults;
    if (m_stores.vaults) {
        for (const Sidebar::ObsidianVault &vault : m_stores.vaults->vaults())
            vaults.append(QDir::cleanPath(vault.path));
    }
    // The section keeps the notes application's own name in every language.
    add("obsidian", QStringLiteral("Obsidian"), vaults);

    QStringList asked;
    for (const auto &[section, paths] : lists)
        asked += paths;
    // Whether each path is there and a folder, on its own disk's threads: one on a mount
    // that stopped answering is left out rather than holding the others.
    using Kind = std::optional<bool>;
    Core::askEachPath<Kind>(
        m_askDisk, this, asked,
        [&fileSystem = m_files.fileSystem](const QString &path) -> Kind {
            const Platform::Result<Platform::EntryStatus> status =
                fileSystem.status(path, Platform::Links::Follow);
            if (!status)
                return std::nullopt;
            return status->isDirectory();
        },
        [sections = std::move(sections), lists = std::move(lists),
         reply = std::move(reply)](const QHash<QString, Kind> &answers) mutable {
            for (auto &[section, paths] : lists) {
                for (const QString &path : paths) {
                    const Kind kind = answers.value(path);
                    if (kind)
                        section.items.append({path, lastComponent(path), *kind, {}});
                }
                sections.append(std::move(section));
            }
            sections.removeIf(
                [](const RemoteShelfSection &section) { return section.items.isEmpty(); });
            reply(sections);
        },
        m_patience);
}

void RemoteFileProvider::list(const QString &folder, ListReply reply)
{
    // On the threads of the folder's disk: one that stopped answering holds up neither
    // the server nor the companion's requests for other disks.
    auto listed = std::make_shared<std::optional<QList<RemoteEntry>>>();
    // Shared, so that a refusal below can still reply after the job took its copy.
    auto answer = std::make_shared<ListReply>(std::move(reply));
    const bool started = Core::Work::shared().run(
        Core::WorkShare::disk(folder), this,
        [files = m_files, folder, listed] { *listed = entries(files, folder, listingLimit); },
        [answer, listed] { (*answer)(*listed); });
    if (!started)
        (*answer)(std::nullopt);
}

std::optional<QList<RemoteEntry>> RemoteFileProvider::entries(const Core::FileItem::Services &files,
                                                              const QString &folder,
                                                              qsizetype limit)
{
    // The listing itself reports an unreadable folder as empty, so readability is
    // checked first.
    if (!isFolderOn(files.fileSystem, folder) || !files.fileSystem.openDirectory(folder))
        return std::nullopt;
    // Listed in name order already; the stable partition keeps it within each group.
    QList<Core::FileItem> items = Core::FileItem::list(files, folder, false);
    std::stable_partition(items.begin(), items.end(),
                          [](const Core::FileItem &item) { return item.isDirectory(); });
    QList<RemoteEntry> result;
    for (qsizetype i = 0; i < std::min(limit, items.size()); ++i)
        result.append(entryOf(items[i]));
    return result;
}

void RemoteFileProvider::reveal(const QString &path)
{
    // Whether the path is a folder is asked on its disk's threads; the folder is shown
    // once the disk has said, unless it never does.
    auto folder = std::make_shared<std::optional<bool>>();
    m_askDisk(
        path, this,
        [&fileSystem = m_files.fileSystem, path, folder] {
            *folder = isFolderOn(fileSystem, path);
        },
        [this, path, folder] {
            if (!*folder)
                return;
            const QString target = **folder ? path : parentOf(path);
            if (!target.isEmpty() && m_onReveal)
                m_onReveal(target);
        });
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
