#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <stop_token>

struct stat;

namespace Platform {

// One entry met by a tree walk, valid only during the call that is given it.
class TreeEntry
{
public:
    enum class Kind
    {
        Folder,
        RegularFile,
        SymbolicLink,
        Other // FIFOs, sockets, devices: never opened
    };

    TreeEntry(int folderFd, QByteArrayView folderPath, const char *name, Kind kind, int root = 0)
        : m_folderFd(folderFd), m_folderPath(folderPath), m_name(name), m_kind(kind), m_root(root)
    {
    }

    Kind kind() const { return m_kind; }
    // Which of the walk's roots the entry lies below (its index in walkTrees' list).
    int root() const { return m_root; }
    // The entry's own status (a link's, not its target's): 0 or the errno value.
    int status(struct stat &into) const;
    // The name as it is on disk.
    QByteArrayView name() const { return m_name; }
    // The entry's path, decoded with PathCodec.
    QString path() const;
    // The path of the folder holding the entry, as the file system's bytes.
    QByteArrayView folderPath() const { return m_folderPath; }
    // Reads the whole file into `contents` when the entry is a regular text file of at
    // most `sizeCap` bytes. The file is opened without following a link and without
    // waiting, and checked on the open descriptor, so an entry swapped for a FIFO or a
    // device in between is refused. A file whose first block holds a NUL byte is taken
    // for binary (images, archives, programs) and not read further. False when the file
    // is refused, binary or cannot be read.
    bool readText(qint64 sizeCap, QByteArray &contents) const;

private:
    int m_folderFd;
    QByteArrayView m_folderPath;
    const char *m_name;
    Kind m_kind;
    int m_root;
};

enum class WalkStep
{
    Continue,
    Stop
};

struct TreeWalkOptions
{
    bool includeHidden = false; // names starting with "." are skipped, with what is below
    int threads = 0;            // 0: one per processor the process may run on, at most 8
    // Removable media and network shares are not entered, unless the walk's scope lies
    // on them.
    bool skipDistantMounts = false;
};

// Visits everything below `root` (not the root itself), several folders at a time.
// Symbolic links are visited but never entered, folders of pseudo file systems (proc,
// sys, dev, cgroup and the like) are neither visited inside nor entered, and a folder
// that cannot be opened or read is skipped. `visit` is called from several threads at
// once. The walk ends early when a visit returns Stop or when `stop` is requested,
// which is checked before every entry; it returns when every thread has finished.
void walkTree(const QString &root, const TreeWalkOptions &options, std::stop_token stop,
              const std::function<WalkStep(const TreeEntry &)> &visit);
// The same below each of several roots at once, all on one set of threads; each entry
// tells which root it lies below. `scope` is the folder the user asked about: the file
// system it lies on is entered even when it is a distant one.
void walkTrees(const QStringList &roots, const QString &scope, const TreeWalkOptions &options,
               std::stop_token stop, const std::function<WalkStep(const TreeEntry &)> &visit);

} // namespace Platform
