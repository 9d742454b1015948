#include "core/folder_watcher.h"

#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/url_path.h"
#include "core/work.h"

#include "platform/file_system.h"
#include "platform/path_codec.h"

#include <algorithm>

namespace Core {

namespace {

// The parent folder is searched on the main thread, one status an entry: beyond this
// many entries the folder counts as gone rather than stall the window.
constexpr qsizetype largestParentSearched = 20000;

using FolderIdentity = std::pair<quint64, quint64>;

// Where the folder `path` was is now, when it was renamed inside its parent folder.
std::optional<QString> renamedFolderPath(Platform::FileSystem &fileSystem, const QString &path,
                                         const FolderIdentity &identity)
{
    const auto isWatched = [&](const Platform::Result<Platform::EntryStatus> &status) {
        return status && status->isDirectory() &&
               FolderIdentity(status->device, status->inode) == identity;
    };
    if (isWatched(fileSystem.status(path, Platform::Links::DontFollow)))
        return std::nullopt;
    const std::optional<QString> parent = UrlPath::parentFolder(path);
    if (!parent)
        return std::nullopt;
    const Platform::Result<Platform::Directory> folder = fileSystem.openDirectory(*parent);
    if (!folder)
        return std::nullopt;
    const Platform::Result<Platform::DirectoryNames> names = fileSystem.readDirectory(*folder);
    if (!names || names->size() > largestParentSearched)
        return std::nullopt;
    for (qsizetype i = 0; i < names->size(); ++i) {
        const QByteArray name = names->shared(i);
        if (isWatched(fileSystem.statusAt(*folder, name, Platform::Links::DontFollow))) {
            const QString base = *parent == QLatin1String("/") ? QString() : *parent;
            return base + QLatin1Char('/') + Platform::PathCodec::decode(name);
        }
    }
    return std::nullopt;
}

} // namespace

WatchBurst::TimePoint WatchBurst::eventArrived(TimePoint now)
{
    std::chrono::steady_clock::duration delay = quietTime;
    if (m_firstEventAt) {
        const auto elapsed = now - *m_firstEventAt;
        delay =
            elapsed < longestWait
                ? std::min<std::chrono::steady_clock::duration>(longestWait - elapsed, quietTime)
                : std::chrono::steady_clock::duration::zero();
    } else {
        m_firstEventAt = now;
    }
    return now + delay;
}

DirectoryWatcher::DirectoryWatcher(FolderWatchHub &hub, NotificationCenter &center, Clock clock,
                                   Platform::FileSystem *fileSystem, QObject *parent)
    : QObject(parent), m_hub(hub), m_center(center), m_clock(std::move(clock)),
      m_fileSystem(fileSystem)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DirectoryWatcher::report);
}

DirectoryWatcher::~DirectoryWatcher()
{
    stop();
}

Result<void> DirectoryWatcher::watch(const QString &folder)
{
    const QString path = UrlPath::standardized(folder);
    stop();
    const quint64 watchNumber = m_watchNumber;
    m_subscription = m_hub.subscribe(
        path, [this](FolderWatchHub::Event event) { eventArrived(event); },
        [this, watchNumber](int error) {
            if (watchNumber != m_watchNumber)
                return;
            // Let go of everything, as when the watch could not even begin.
            m_subscription.reset();
            stop();
            Q_EMIT watchRefused(error);
        });
    m_path = path;
    if (!m_fileSystem)
        return {};
    // Who the folder is, to find it again when it is renamed: asked of its own disk.
    auto identity = std::make_shared<std::optional<FolderIdentity>>();
    m_readingIdentity = Work::shared().run(
        WorkShare::disk(path), this,
        [fileSystem = m_fileSystem, path, identity] {
            const Platform::Result<Platform::EntryStatus> status =
                fileSystem->status(path, Platform::Links::DontFollow);
            if (status && status->isDirectory())
                *identity = FolderIdentity(status->device, status->inode);
        },
        [this, watchNumber, identity] {
            if (watchNumber != m_watchNumber)
                return;
            m_readingIdentity = false;
            m_identity = *identity;
            if (hasWatchStarted())
                Q_EMIT watchStarted();
        });
    return {};
}

void DirectoryWatcher::stop()
{
    ++m_watchNumber;
    m_searching = false;
    m_readingIdentity = false;
    m_timer.stop();
    m_burst.reported();
    m_path.clear();
    m_identity.reset();
    if (m_subscription)
        m_hub.unsubscribe(*m_subscription);
    m_subscription.reset();
}

void DirectoryWatcher::eventArrived(FolderWatchHub::Event event)
{
    if (event == FolderWatchHub::Event::Started) {
        if (hasWatchStarted())
            Q_EMIT watchStarted();
        return;
    }
    // The end of a watch is a change too: the owner learns that the folder is gone,
    // even when the kernel said nothing else about it.
    if (event == FolderWatchHub::Event::Ended)
        m_subscription.reset();
    if (m_path.isEmpty())
        return;
    const WatchBurst::TimePoint now = m_clock();
    const auto delay = m_burst.eventArrived(now) - now;
    m_timer.start(
        int(std::max<qint64>(0, std::chrono::ceil<std::chrono::milliseconds>(delay).count())));
}

void DirectoryWatcher::report()
{
    m_burst.reported();
    const QString path = m_path;
    // A change while the search runs is told with the search's answer: the listing that
    // follows it shows both.
    if (m_searching)
        return;
    if (!m_fileSystem || !m_identity)
        return announce(path, std::nullopt);
    auto renamed = std::make_shared<std::optional<QString>>();
    m_searching = Work::shared().run(
        WorkShare::disk(path), this,
        [fileSystem = m_fileSystem, path, identity = *m_identity, renamed] {
            *renamed = renamedFolderPath(*fileSystem, path, identity);
        },
        [this, path, watchNumber = m_watchNumber, renamed] {
            if (watchNumber != m_watchNumber)
                return;
            m_searching = false;
            announce(path, *renamed);
        });
    // Refused (a disk with too much work waiting), the change is told without a search.
    if (!m_searching)
        announce(path, std::nullopt);
}

void DirectoryWatcher::announce(const QString &path, const std::optional<QString> &renamed)
{
    if (renamed) {
        // Reported once: whoever follows the move watches the folder at its new path.
        m_identity.reset();
        m_center.post(Names::tessalineItemsMoved, QVariant::fromValue(ItemMoves{{path, *renamed}}));
    }
    if (m_announcements == Announcements::ChangesAndMoves)
        m_center.post(Names::tessalineWatchedFolderChanged, path);
    Q_EMIT folderChanged(path);
}

} // namespace Core
