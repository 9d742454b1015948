#include "tools/diff_engine.h"

#include "diff_file_reader.h"
#include "diff_path_order.h"
#include "platform/path_codec.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tools {

namespace {

struct Walk
{
    QString root;
    QHash<QString, QString> files;

    bool isFull() const { return files.size() >= DiffLimits::maxWalkedFiles; }
};

// Lists the folder open as `fd` (which it closes) under `prefix`. Links are never
// followed: a folder is entered through its own descriptor, opened without following
// a link, so nothing swapped in meanwhile leads the walk elsewhere.
void walkFolder(int fd, const QString &prefix, Walk &walk)
{
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (!walk.isFull()) {
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const char *name = entry->d_name;
        // Hidden entries, "." and ".." among them, are skipped.
        if (name[0] == '.')
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st
            {
            };
            if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        const QString key = prefix + nameFromNative(name);
        if (type == DT_REG) {
            walk.files.insert(key, walk.root + QLatin1Char('/') + key);
        } else if (type == DT_DIR) {
            const int child =
                ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                walkFolder(child, key + QLatin1Char('/'), walk);
        }
    }
    ::closedir(dir);
}

QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// A pair of files present on both sides, and the answer once compared.
struct Pair
{
    QString relativePath;
    QString left;
    QString right;
    bool same = false;
};

void compareAll(std::vector<Pair> &pairs, int threads)
{
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    threads = int(std::min<size_t>(size_t(threads), std::max<size_t>(pairs.size(), 1)));
    std::atomic<size_t> next{0};
    const auto work = [&pairs, &next] {
        for (size_t i = next++; i < pairs.size(); i = next++)
            pairs[i].same = filesHaveSameContents(pairs[i].left, pairs[i].right);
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
    Walk walk{withoutTrailingSlashes(root), {}};
    const int fd = ::open(Platform::PathCodec::encode(walk.root).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        walkFolder(fd, QString(), walk);
    return walk.files;
}

QList<FolderDiffEntry> folderDiff(const QString &left, const QString &right, int threads)
{
    QHash<QString, QString> l;
    QHash<QString, QString> r;
    if (threads == 1) {
        l = regularFiles(left);
        r = regularFiles(right);
    } else {
        std::thread walkRight([&] { r = regularFiles(right); });
        l = regularFiles(left);
        walkRight.join();
    }
    std::vector<Pair> pairs;
    QList<FolderDiffEntry> rows;
    // A path matches its own spelling first; a name written with composed accents on
    // one side and decomposed ones on the other matches when it is the only such name
    // left. A folder holding both spellings keeps both: neither hides the other.
    QHash<QString, QStringList> unmatchedRight;
    for (auto it = r.cbegin(); it != r.cend(); ++it)
        if (!l.contains(it.key()))
            unmatchedRight[canonical(it.key())].append(it.key());
    for (auto it = l.cbegin(); it != l.cend(); ++it) {
        QString other = it.key();
        if (!r.contains(other)) {
            QStringList &candidates = unmatchedRight[canonical(other)];
            if (candidates.size() != 1) {
                rows.append({it.key(), FolderDiffStatus::OnlyLeft});
                continue;
            }
            other = candidates.takeFirst();
        }
        pairs.push_back({it.key(), it.value(), r.value(other), false});
    }
    for (const QStringList &names : std::as_const(unmatchedRight))
        for (const QString &name : names)
            rows.append({name, FolderDiffStatus::OnlyRight});
    compareAll(pairs, threads);
    for (const Pair &pair : pairs)
        rows.append({pair.relativePath,
                     pair.same ? FolderDiffStatus::Identical : FolderDiffStatus::Different});
    sortByPath(rows);
    return rows;
}

} // namespace Tools
