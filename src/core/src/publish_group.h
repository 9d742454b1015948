#pragma once

#include "file_tree.h"
#include "partial_item.h"

#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace Core {

// Whole copies of one batch waiting for their names. A copy is named only once its data
// is on the disk. Waiting for each copy's own flush would wait for the disk once per item
// (a thousand small files would take seconds instead of a fraction of one), and a flush of
// the whole file system would wait for every other program's writes as well. So each
// file's write-out starts as it is copied (pendingWrites), the copies wait here, and they
// are named together, in the order they came, once `maxItems` of them or `maxBytes` of
// data wait, and when the batch ends (the batch calls nameAll, also when it was
// cancelled): first the batch's own data is waited for, then the copies are named, then
// each folder they went into is flushed once. Each copy's outcome goes to the function
// given with it once its new name, too, is on the disk.
//
// The hidden places of the copies come from the group (reserve), one record for all the
// copies of the batch in one folder. A file copied into a new file with no name
// (PartialFolder::adoptUnnamed) needs no hidden place: it gets its name straight away,
// and stays open until then, so at most `maxUnnamed` of them wait; with that many, the
// waiting copies are named early, and their folders flushed and their outcomes told with
// the rest.
//
// Each folder's flush is a commit of the file system's journal that the disk finishes
// before the batch goes on, so the groups are long: with groups of 1024, a paste of ten
// thousand small files waited for ten commits, about a twentieth of its time, where cp and
// a sync wait for one. A group is still short enough that a cut-short move leaves only a
// few thousand items copied whose sources are not yet removed.
class PublishGroup
{
public:
    using Named = std::function<void(Result<QString> path)>;
    static constexpr qsizetype maxItems = 4096;
    static constexpr qint64 maxBytes = 64 * 1024 * 1024;
    static constexpr qsizetype maxUnnamed = qsizetype(Platform::PendingWrites::maxOpen);

    explicit PublishGroup(Platform::FileSystem &fileSystem)
        : m_fileSystem(fileSystem), m_sourceFolders(fileSystem), m_targetFolders(fileSystem),
          m_writes(fileSystem.pendingWriteCalls())
    {
    }
    PublishGroup(const PublishGroup &) = delete;
    PublishGroup &operator=(const PublishGroup &) = delete;

    // The hidden place for a copy of an item named `name` into `folder` (see
    // PartialItem::reserve).
    Result<PartialItem> reserve(const QString &folder, const QString &name);
    // Whether copies into `folder` are to be tried as files with no name: until one there
    // was refused (noUnnamedFiles).
    bool makesUnnamedFiles(const QString &folder) const
    {
        return !m_withoutUnnamed.contains(folder);
    }
    void noUnnamedFiles(const QString &folder) { m_withoutUnnamed.insert(folder); }
    // The batch's folder for partials in `folder` (see PartialFolder::open). A copy with
    // no name goes to pendingWrites as it is made, so the folder that adopts it is had
    // first: nothing can fail between the two.
    Result<PartialFolder *> partialFolder(const QString &folder);
    // Where the copies hand what they wrote.
    Platform::PendingWrites &pendingWrites() { return m_writes; }
    // The folders the copies are made from, open for the whole batch.
    FileTree::OpenFolders &sourceFolders() { return m_sourceFolders; }
    // The folders the copies are made in, open until the waiting copies are named: a
    // folder renamed meanwhile gets the next group's copies at its new place no later.
    FileTree::OpenFolders &targetFolders() { return m_targetFolders; }
    bool isEmpty() const { return m_waiting.empty(); }
    // `bytes`: the data of the copy, which its flush has to write. `firstChoice`, when
    // given, is the path tried first (see PartialItem::publish).
    void add(PartialItem partial, qint64 bytes, PartialItem::NameChooser target, Named named,
             QString firstChoice = {});
    void nameAll();

private:
    // The waiting copies get their names; their outcomes wait for their folders' flush.
    void nameWaiting();
    void flushAndTell();

    struct Waiting
    {
        PartialItem partial;
        PartialItem::NameChooser target;
        Named named;
        QString firstChoice;
    };

    struct NamedCopy
    {
        QString folder;
        Result<QString> path;
        Named named;
    };

    Platform::FileSystem &m_fileSystem;
    std::map<QString, PartialFolder> m_folders;
    QSet<QString> m_withoutUnnamed;
    FileTree::OpenFolders m_sourceFolders;
    FileTree::OpenFolders m_targetFolders;
    std::vector<Waiting> m_waiting;
    std::vector<NamedCopy> m_named; // named, their folders not yet flushed
    qsizetype m_unnamed = 0;        // waiting files with no name, each open
    qint64 m_bytes = 0;
    // Last, so that it goes first: it is done with the waiting files' descriptors before
    // they are closed.
    Platform::PendingWrites m_writes;
};

} // namespace Core
