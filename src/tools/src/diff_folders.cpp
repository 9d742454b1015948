#include "tools/diff_engine.h"

#include "diff_disk_file.h"
#include "diff_native_path.h"
#include "diff_path_order.h"
#include "diff_same_contents.h"
#include "platform/file_system.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

namespace Tools {

namespace {

// The regular files below a root by their path below it, in the system's bytes, with
// the root kept open so that the files are opened from it.
class FolderWalk
{
public:
    FolderWalk(Platform::FileSystem &fileSystem, const QString &root, std::stop_token stop = {})
        : m_fileSystem(fileSystem), m_stop(std::move(stop))
    {
        if (Platform::Result<Platform::Directory> opened = fileSystem.openDirectory(root))
            m_root = std::move(*opened);
        walk();
    }

    const Platform::Directory &root() const { return m_root; }
    const std::vector<QByteArray> &files() const { return m_files; }

private:
    // As many of the walk's deepest folders as are kept open: a tree thousands of
    // folders deep would otherwise run out of the descriptors a process may hold, and
    // the folders past that point would be passed over as unreadable.
    static constexpr size_t openFoldersKept = 32;

    // A folder being walked: its path below the root, the folders in it still to walk,
    // and the folder itself while it is among the deepest kept open.
    struct Level
    {
        std::unique_ptr<Platform::Directory> folder;
        QByteArray prefix;
        std::vector<QByteArray> folders;
        size_t next = 0;
        Platform::EntryStatus identity;
    };

    bool isFull() const
    {
        return qsizetype(m_files.size()) >= DiffLimits::maxWalkedFiles || m_stop.stop_requested();
    }

    std::unique_ptr<Platform::Directory> open(const Platform::Directory &parent,
                                              const QByteArray &name)
    {
        Platform::Result<Platform::Directory> opened = m_fileSystem.openDirectoryAt(parent, name);
        if (!opened)
            return nullptr;
        return std::make_unique<Platform::Directory>(std::move(*opened));
    }

    // Links are never followed: a folder is entered through its own descriptor, opened
    // without following a link, so nothing swapped in meanwhile leads the walk
    // elsewhere. A folder lists each name once, so no entry replaces another.
    void walk()
    {
        if (!m_root.isOpen())
            return;
        // The root is read through a descriptor of its own: its own stays open for
        // opening the files, however deep the walk goes.
        if (auto top = open(m_root, "."))
            enter(std::move(top), QByteArray());
        while (!m_levels.empty() && !isFull()) {
            Level &level = m_levels.back();
            if (level.next == level.folders.size()) {
                leave();
                continue;
            }
            const QByteArray &name = level.folders[level.next++];
            if (auto child = open(*level.folder, name))
                enter(std::move(child), level.prefix + name + '/');
        }
    }

    // The entry's own kind (a link is never followed), asked where the folder's read did
    // not tell it.
    Platform::EntryType typeOf(const Platform::Directory &folder, QByteArrayView name,
                               Platform::EntryType told)
    {
        if (told != Platform::EntryType::Unknown)
            return told;
        const Platform::Result<Platform::EntryStatus> status =
            m_fileSystem.statusAt(folder, name.toByteArray(), Platform::Links::DontFollow);
        if (!status)
            return Platform::EntryType::Unknown;
        if (status->isDirectory())
            return Platform::EntryType::Folder;
        return status->isRegularFile() ? Platform::EntryType::File : Platform::EntryType::Other;
    }

    // Lists the files of `folder` and keeps its folders for later.
    void enter(std::unique_ptr<Platform::Directory> folder, const QByteArray &prefix)
    {
        Level level{nullptr, prefix, {}, 0, {}};
        const Platform::Result<Platform::EntryStatus> identity =
            m_fileSystem.statusAt(*folder, {}, Platform::Links::DontFollow);
        if (!identity)
            return;
        level.identity = *identity;
        // A folder that fails part of the way keeps what could be read: an unreadable
        // rest is passed over, as an unreadable folder is.
        (void)m_fileSystem.readDirectoryEntries(
            *folder, [&](QByteArrayView name, Platform::EntryType told) {
                // Hidden entries are skipped.
                if (isFull() || name.startsWith('.'))
                    return;
                switch (typeOf(*folder, name, told)) {
                case Platform::EntryType::File:
                    m_files.push_back(QByteArray(prefix).append(name));
                    break;
                case Platform::EntryType::Folder:
                    level.folders.emplace_back(name.toByteArray());
                    break;
                default:
                    break;
                }
            });
        level.folder = std::move(folder);
        m_levels.push_back(std::move(level));
        if (m_levels.size() > openFoldersKept)
            m_levels[m_levels.size() - openFoldersKept - 1].folder.reset();
    }

    // Done with the deepest folder: the one above it is opened again through ".." when
    // it was closed. When it is no longer the folder it was, the rest is passed over:
    // the folders above it are closed too, and none can be reached through it.
    void leave()
    {
        const size_t depth = m_levels.size();
        if (depth >= 2 && !m_levels[depth - 2].folder) {
            Level &above = m_levels[depth - 2];
            auto reopened = open(*m_levels.back().folder, "..");
            if (!reopened)
                return m_levels.clear();
            const Platform::Result<Platform::EntryStatus> identity =
                m_fileSystem.statusAt(*reopened, {}, Platform::Links::DontFollow);
            if (!identity || !identity->isSameEntry(above.identity))
                return m_levels.clear();
            above.folder = std::move(reopened);
        }
        m_levels.pop_back();
    }

    Platform::FileSystem &m_fileSystem;
    Platform::Directory m_root;
    std::stop_token m_stop;
    std::vector<QByteArray> m_files;
    // The folders being walked, the deepest last.
    std::deque<Level> m_levels;
};

QString textOf(const QByteArray &native)
{
    return nameFromNative(native.constData());
}

QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// A file present on both sides, and the answer once compared.
struct Pair
{
    const QByteArray *left;
    const QByteArray *right;
    bool same = false;
};

void compareAll(Platform::FileSystem &fileSystem, std::vector<Pair> &pairs, const FolderWalk &l,
                const FolderWalk &r, int threads, std::stop_token stop)
{
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    threads = int(std::min<size_t>(size_t(threads), std::max<size_t>(pairs.size(), 1)));
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < pairs.size() && !stop.stop_requested(); i = next++) {
            const auto a = DiffDiskFile::openAt(fileSystem, l.root(), *pairs[i].left);
            const auto b = DiffDiskFile::openAt(fileSystem, r.root(), *pairs[i].right);
            pairs[i].same = sameContents(a.get(), b.get(), stop);
        }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread &worker : workers)
        worker.join();
}

QString canonical(const QString &path)
{
    return path.normalized(QString::NormalizationForm_C);
}

} // namespace

QHash<QString, QString> regularFiles(Platform::FileSystem &fileSystem, const QString &root)
{
    const QString base = withoutTrailingSlashes(root);
    const FolderWalk walk(fileSystem, base);
    QHash<QString, QString> files;
    files.reserve(qsizetype(walk.files().size()));
    for (const QByteArray &file : walk.files()) {
        const QString key = textOf(file);
        files.insert(key, base + QLatin1Char('/') + key);
    }
    return files;
}

QList<FolderDiffEntry> folderDiff(Platform::FileSystem &fileSystem, const QString &left,
                                  const QString &right, int threads, std::stop_token stop)
{
    std::unique_ptr<FolderWalk> l;
    std::unique_ptr<FolderWalk> r;
    const auto walk = [&](const QString &root) {
        return std::make_unique<FolderWalk>(fileSystem, withoutTrailingSlashes(root), stop);
    };
    if (threads == 1) {
        l = walk(left);
        r = walk(right);
    } else {
        std::thread walkRight([&] { r = walk(right); });
        l = walk(left);
        walkRight.join();
    }
    if (stop.stop_requested())
        return {};
    // Equal bytes are the same name. A name written with composed accents on one side
    // and decomposed ones on the other matches when it is the only such name left. A
    // folder holding both spellings keeps both: neither hides the other.
    QHash<QByteArray, qsizetype> onRight;
    onRight.reserve(qsizetype(r->files().size()));
    for (qsizetype i = 0; i < qsizetype(r->files().size()); ++i)
        onRight.insert(r->files()[size_t(i)], i);
    std::vector<Pair> pairs;
    pairs.reserve(std::min(l->files().size(), r->files().size()));
    std::vector<bool> rightMatched(r->files().size(), false);
    std::vector<const QByteArray *> leftAlone;
    for (const QByteArray &file : l->files()) {
        const auto found = onRight.constFind(file);
        if (found == onRight.cend()) {
            leftAlone.push_back(&file);
            continue;
        }
        rightMatched[size_t(found.value())] = true;
        pairs.push_back({&file, &r->files()[size_t(found.value())]});
    }
    QHash<QString, std::vector<const QByteArray *>> unmatchedRight;
    for (size_t i = 0; i < rightMatched.size(); ++i)
        if (!rightMatched[i])
            unmatchedRight[canonical(textOf(r->files()[i]))].push_back(&r->files()[i]);
    QList<FolderDiffEntry> rows;
    rows.reserve(qsizetype(l->files().size() + r->files().size() - pairs.size()));
    for (const QByteArray *file : leftAlone) {
        const auto found = unmatchedRight.find(canonical(textOf(*file)));
        if (found == unmatchedRight.end() || found->size() != 1) {
            rows.append({textOf(*file), FolderDiffStatus::OnlyLeft});
            continue;
        }
        pairs.push_back({file, found->front()});
        found->clear();
    }
    for (const auto &names : std::as_const(unmatchedRight))
        for (const QByteArray *name : names)
            rows.append({textOf(*name), FolderDiffStatus::OnlyRight});
    compareAll(fileSystem, pairs, *l, *r, threads, stop);
    if (stop.stop_requested())
        return {};
    for (const Pair &pair : pairs)
        rows.append({textOf(*pair.left),
                     pair.same ? FolderDiffStatus::Identical : FolderDiffStatus::Different});
    sortByPath(rows);
    return rows;
}

} // namespace Tools
