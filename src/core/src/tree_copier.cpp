#include "tree_copier.h"

#include "platform/path_codec.h"

#include <cerrno>

namespace Core::FileTree {

using Platform::Directory;
using Platform::DirectoryNames;
using Platform::EntryStatus;
using Platform::Links;
using Platform::Result;
using Platform::Unexpected;
namespace PathCodec = Platform::PathCodec;

TreeCopier::TreeCopier(Platform::FileSystem &fileSystem, OperationProgress *progress,
                       Platform::PendingWrites *pending)
    : m_fileSystem(fileSystem), m_progress(progress), m_pending(pending), m_sources(fileSystem),
      m_targets(fileSystem)
{
}

CopyOutcome TreeCopier::copy(const Directory &from, const QByteArray &fromName, const Directory &to,
                             const QByteArray &toName, const QString &path,
                             const EntryStatus *known)
{
    m_path = PathCodec::encode(path);
    m_madeTop = false;
    m_failure = {};
    m_vanished.clear();
    bool going = copyEntry(from, fromName, to, toName, known);
    while (going && !m_sources.isEmpty())
        going = copyNext();
    CopyOutcome outcome;
    outcome.failure = m_failure;
    outcome.createdTarget = m_madeTop;
    if (going) {
        outcome.copied = std::move(m_top.front());
        outcome.copied.vanished = std::move(m_vanished);
    }
    m_sources.clear();
    m_targets.clear();
    m_top.clear();
    return outcome;
}

Platform::FileSystem::CopyProgress TreeCopier::counter(OperationProgress *progress)
{
    if (!progress)
        return {};
    return [progress](qint64 bytes) {
        progress->addBytesDone(bytes);
        return !progress->isCancelled();
    };
}

bool TreeCopier::fail(const Platform::Error &error)
{
    m_failure = {error, here()};
    return false;
}

// A file removed from a folder while the folder is copied fails neither the folder nor the
// entries after it: the copy holds what was there, and says what went.
bool TreeCopier::failOrSkipVanished(const Platform::Error &error, const Directory &from,
                                    const QByteArray &fromName)
{
    if (error.code != ENOENT || m_sources.isEmpty())
        return fail(error);
    const Result<EntryStatus> still = m_fileSystem.statusAt(from, fromName, Links::DontFollow);
    if (still || still.error().code != ENOENT)
        return fail(error);
    m_vanished.append(here());
    return true;
}

bool TreeCopier::failHere(int error)
{
    return fail(Platform::failFromErrno(here(), error).error);
}

QString TreeCopier::here() const
{
    return PathCodec::decode(m_path);
}

std::vector<CopiedEntry> &TreeCopier::copiedHere()
{
    return m_sources.isEmpty() ? m_top : m_sources.deepest().copied.children;
}

// The entry at m_path: a folder is made and entered, its entries copied as the walk comes
// to them; anything else is copied at once.
bool TreeCopier::copyEntry(const Directory &from, const QByteArray &fromName, const Directory &to,
                           const QByteArray &toName, const EntryStatus *known)
{
    if (m_progress && m_progress->isCancelled())
        return failHere(ECANCELED);
    EntryStatus status;
    if (known) {
        status = *known;
    } else {
        const Result<EntryStatus> read = m_fileSystem.statusAt(from, fromName, Links::DontFollow);
        if (!read)
            return failOrSkipVanished(read.error(), from, fromName);
        status = *read;
    }
    if (status.isDirectory())
        return enterFolder(from, fromName, to, toName, status);
    if (const Result<void> made = copyLeaf(from, fromName, to, toName, status); !made)
        return failOrSkipVanished(made.error(), from, fromName);
    if (m_sources.isEmpty())
        m_madeTop = true;
    copiedHere().emplace_back(fromName, status);
    return true;
}

Result<void> TreeCopier::copyLeaf(const Directory &from, const QByteArray &fromName,
                                  const Directory &to, const QByteArray &toName,
                                  const EntryStatus &status)
{
    if (status.isRegularFile())
        return m_fileSystem.copyFileAt(from, fromName, to, toName, counter(m_progress), m_pending);
    if (status.isSymbolicLink())
        return copyLink(from, fromName, to, toName);
    if (status.isFifo())
        return m_fileSystem.makeFifoAt(to, toName, status.mode & 0777);
    return Platform::failFromErrno(here(), EOPNOTSUPP);
}

Result<void> TreeCopier::copyLink(const Directory &from, const QByteArray &fromName,
                                  const Directory &to, const QByteArray &toName)
{
    const Result<QByteArray> target = m_fileSystem.readLinkAt(from, fromName);
    if (!target)
        return Unexpected{target.error()};
    return m_fileSystem.makeSymbolicLinkAt(*target, to, toName);
}

bool TreeCopier::enterFolder(const Directory &from, const QByteArray &fromName, const Directory &to,
                             const QByteArray &toName, const EntryStatus &status)
{
    // Owner access while filling the folder; its own permissions come last.
    if (const Result<void> made = m_fileSystem.makeDirectoryAt(to, toName, 0700); !made)
        return fail(made.error());
    if (m_sources.isEmpty()) {
        m_madeTop = true;
        m_flushTopOnly = m_pending && to.writesMetadataInOrder();
    }
    Result<Directory> source = openSameFolder(m_fileSystem, from, fromName, status);
    if (!source) {
        if (!m_sources.isEmpty())
            (void)m_fileSystem.removeAt(to, toName, Platform::EntryKind::Folder);
        return failOrSkipVanished(source.error(), from, fromName);
    }
    Result<Directory> target = m_fileSystem.openDirectoryAt(to, toName);
    if (!target)
        return fail(target.error());
    // What the copy's folder is, to know it again when it is reopened on the way up.
    const Result<EntryStatus> made = m_fileSystem.statusAt(*target, {}, Links::DontFollow);
    if (!made)
        return fail(made.error());
    Result<DirectoryNames> names = m_fileSystem.readDirectory(*source);
    if (!names)
        return fail(names.error());
    m_sources.enter({{std::move(*source), status},
                     std::move(*names),
                     0,
                     CopiedEntry(fromName, status),
                     m_path.size()});
    m_targets.enter({{std::move(*target), *made}});
    return true;
}

bool TreeCopier::copyNext()
{
    SourceLevel &level = m_sources.deepest();
    if (level.next == level.names.size())
        return leaveFolder();
    const QByteArray name = level.names.at(level.next++);
    m_path.truncate(level.pathSize);
    m_path.append('/').append(name);
    return copyEntry(level.folder, name, m_targets.deepest().folder, name, nullptr);
}

// The deepest folder is copied whole. The folders above are reached again before its own
// permissions are applied: a folder whose mode takes away its owner's search leads
// nowhere through its "..".
bool TreeCopier::leaveFolder()
{
    SourceLevel source;
    TargetLevel target;
    const Result<void> sourceLeft = m_sources.leave(&source);
    const Result<void> targetLeft = m_targets.leave(&target);
    m_path.truncate(source.pathSize);
    if (!sourceLeft || !targetLeft) {
        // Moved elsewhere meanwhile: nothing above is reached through it.
        m_path.truncate(m_sources.deepest().pathSize);
        return fail(sourceLeft ? targetLeft.error() : sourceLeft.error());
    }
    if (!finishFolder(source, target))
        return false;
    copiedHere().push_back(std::move(source.copied));
    return true;
}

bool TreeCopier::finishFolder(const SourceLevel &source, TargetLevel &target)
{
    (void)m_fileSystem.copyUserAttributes(source.folder, target.folder);
    if (const Result<void> moded =
            m_fileSystem.changeMode(target.folder, source.copied.status.mode & 01777);
        !moded)
        return fail(moded.error());
    // A folder inside the copy is changed no more once it is left, so the flush of the
    // copy's own folder, whose mode is set after all of them, covers them where the file
    // system keeps that order; elsewhere each folder is flushed for itself.
    if (m_pending && (!m_flushTopOnly || m_sources.isEmpty()))
        m_pending->addFolder(target.folder.release());
    return true;
}

} // namespace Core::FileTree
