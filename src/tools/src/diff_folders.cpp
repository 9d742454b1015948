#include "tools/diff_engine.h"

#include "diff_native_path.h"
#include "diff_path_order.h"
#include "diff_same_contents.h"
#include "platform/native_file.h"
#include "platform/path_codec.h"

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
class NativeWalk
{
public:
    explicit NativeWalk(const QString &root, std::stop_token stop = {})
        : m_root(nativePath(root).constData()), m_stop(std::move(stop))
    {
        walk();
    }

    const Platform::NativeFolder &root() const { return m_root; }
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
        std::unique_ptr<Platform::NativeFolder> folder;
        QByteArray prefix;
        std::vector<QByteArray> folders;
        size_t next = 0;
        Platform::OpenFileStatus identity;
    };

    bool isFull() const
    {
        return qsizetype(m_files.size()) >= DiffLimits::maxWalkedFiles || m_stop.stop_requested();
    }

    // Links are never followed: a folder is entered through its own descriptor, opened
    // without following a link, so nothing swapped in meanwhile leads the walk
    // elsewhere. A folder lists each name once, so no entry replaces another.
    void walk()
    {
        // The root is read through a descriptor of its own: its own stays open for
        // opening the files, however deep the walk goes.
        auto top = std::make_unique<Platform::NativeFolder>(m_root, ".");
        if (top->isOpen())
            enter(std::move(top), QByteArray());
        while (!m_levels.empty() && !isFull()) {
            Level &level = m_levels.back();
            if (level.next == level.folders.size()) {
                leave();
                continue;
            }
            const QByteArray &name = level.folders[level.next++];
            auto child = std::make_unique<Platform::NativeFolder>(*level.folder, name.constData());
            if (child->isOpen())
                enter(std::move(child), level.prefix + name + '/');
        }
    }

    // Lists the files of `folder` and keeps its folders for later.
    void enter(std::unique_ptr<Platform::NativeFolder> folder, const QByteArray &prefix)
    {
        Level level{nullptr, prefix, {}, 0, {}};
        if (Platform::statusOfOpenFile(folder->fd(), level.identity) != 0)
            return;
        while (!isFull()) {
            const auto entry = folder->next();
            if (!entry)
                break;
            const char *name = entry->name;
            // Hidden entries, "." and ".." among them, are skipped.
            if (name[0] == '.')
                continue;
            if (entry->kind == Platform::NativeFolder::Kind::RegularFile)
                m_files.push_back(prefix + name);
            else if (entry->kind == Platform::NativeFolder::Kind::Folder)
                level.folders.emplace_back(name);
        }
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
            auto reopened = std::make_unique<Platform::NativeFolder>(*m_levels.back().folder, "..");
            Platform::OpenFileStatus identity;
            if (!reopened->isOpen() || Platform::statusOfOpenFile(reopened->fd(), identity) != 0 ||
                identity.device != above.identity.device || identity.inode != above.identity.inode)
                return m_levels.clear();
            above.folder = std::move(reopened);
        }
        m_levels.pop_back();
    }

    Platform::NativeFolder m_root;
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

void compareAll(std::vector<Pair> &pairs, const NativeWalk &l, const NativeWalk &r, int threads,
                std::stop_token stop)
{
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    threads = int(std::min<size_t>(size_t(threads), std::max<size_t>(pairs.size(), 1)));
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < pairs.size() && !stop.stop_requested(); i = next++) {
            Platform::NativeFile a(l.root().fd(), pairs[i].left->constData());
            Platform::NativeFile b(r.root().fd(), pairs[i].right->constData());
            pairs[i].same = sameContents(a, b, stop);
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

QHash<QString, QString> regularFiles(const QString &root)
{
    const QString base = withoutTrailingSlashes(root);
    const NativeWalk walk(base);
    QHash<QString, QString> files;
    files.reserve(qsizetype(walk.files().size()));
    for (const QByteArray &file : walk.files()) {
        const QString key = textOf(file);
        files.insert(key, base + QLatin1Char('/') + key);
    }
    return files;
}

QList<FolderDiffEntry> folderDiff(const QString &left, const QString &right, int threads,
                                  std::stop_token stop)
{
    std::unique_ptr<NativeWalk> l;
    std::unique_ptr<NativeWalk> r;
    if (threads == 1) {
        l = std::make_unique<NativeWalk>(withoutTrailingSlashes(left), stop);
        r = std::make_unique<NativeWalk>(withoutTrailingSlashes(right), stop);
    } else {
        std::thread walkRight(
            [&] { r = std::make_unique<NativeWalk>(withoutTrailingSlashes(right), stop); });
        l = std::make_unique<NativeWalk>(withoutTrailingSlashes(left), stop);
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
    compareAll(pairs, *l, *r, threads, stop);
    if (stop.stop_requested())
        return {};
    for (const Pair &pair : pairs)
        rows.append({textOf(*pair.left),
                     pair.same ? FolderDiffStatus::Identical : FolderDiffStatus::Different});
    sortByPath(rows);
    return rows;
}

} // namespace Tools
