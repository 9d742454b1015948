#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <Qt>

#include <stop_token>

class QMimeData;

namespace Core {

class FileOps;

// The URLs of a drag's or a clipboard's "text/uri-list", in order. Lines starting with
// "#" are comments, which the list's format allows: Qt would read each as a URL of its
// own, and one such line would make a list of files look like something else.
QList<QUrl> uriList(const QMimeData *data);

// What a drop of files does with them.
enum class FileDropUse
{
    IntoFolder, // they go into a folder on disk
    InPlace     // they stay where they are: their paths are typed or remembered
};

// The action a drop of files carries out, from the actions its drag source allows;
// Qt::IgnoreAction refuses the drop. Into a folder, the files move where the source
// allows a move and are copied where it allows only a copy. Left in place, they are
// reported as copied; a source that allows no copy is refused, since one told of a move
// may delete its files.
Qt::DropAction fileDropAction(Qt::DropActions allowed, FileDropUse use);

// The files a drag carries, read from its URLs: their local paths, in order (names that
// are not UTF-8 keep their bytes), and whether anything else came with them (a web
// address, another scheme, a file of another host).
struct DraggedFiles
{
    QStringList paths;
    bool onlyLocalFiles = true;

    static DraggedFiles fromUrls(const QList<QUrl> &urls);
    // Whether a drop of them can be taken at all: some files, and nothing else.
    bool areFiles() const { return onlyLocalFiles && !paths.isEmpty(); }
};

// What dropping files into a folder carries out: the items that go (`carried`, in their
// order), what is done with them (`perform`) and what the drag source is told
// (`reported`; Qt::IgnoreAction refuses the drop and nothing is done). One rule decides
// both the answer while the drag hovers and the drop itself, so that a source never
// hears "moved" or "copied" for items that stay where they are.
struct FolderDrop
{
    QStringList carried;
    Qt::DropAction perform = Qt::IgnoreAction;
    Qt::DropAction reported = Qt::IgnoreAction;

    bool isRefused() const { return reported == Qt::IgnoreAction; }
    bool operator==(const FolderDrop &) const = default;
};

// The drop of `files` into `folder` with what the source allows: the items that exist,
// are not in the folder already and are neither the folder nor one that holds it
// (judged on the real file system) go; a drag that carries anything but local files, or
// from which nothing would go, is refused. When every item goes the source hears what
// was done; when some stay (one already in the folder is the very file a source told of
// a move would delete) it hears "copied", and a source that allows no copy is refused.
// Reads the disk: off the main thread. A stop asked for ends it early, with nothing.
FolderDrop planFolderDrop(const FileOps &ops, const DraggedFiles &files, const QString &folder,
                          Qt::DropActions allowed, std::stop_token stop = {});

} // namespace Core
