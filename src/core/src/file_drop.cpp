#include "core/file_drop.h"

#include "core/file_ops.h"

#include "platform/path_codec.h"

#include <QMimeData>

namespace Core {

QList<QUrl> uriList(const QMimeData *data)
{
    QList<QUrl> urls;
    if (!data || !data->hasUrls())
        return urls;
    for (const QByteArray &line : data->data(QStringLiteral("text/uri-list")).split('\n')) {
        const QByteArray uri = line.trimmed();
        if (!uri.isEmpty() && !uri.startsWith('#'))
            urls.append(QUrl::fromEncoded(uri));
    }
    return urls;
}

Qt::DropAction fileDropAction(Qt::DropActions allowed, FileDropUse use)
{
    if (use == FileDropUse::IntoFolder && allowed.testFlag(Qt::MoveAction))
        return Qt::MoveAction;
    return allowed.testFlag(Qt::CopyAction) ? Qt::CopyAction : Qt::IgnoreAction;
}

DraggedFiles DraggedFiles::fromUrls(const QList<QUrl> &urls)
{
    DraggedFiles files;
    files.paths.reserve(urls.size());
    for (const QUrl &url : urls) {
        // A file URL that names another host is no file of this machine. Nor is one of
        // a relative path (it would be read from wherever the program runs), or one with
        // a query or a fragment: a "?" or "#" left unencoded in a name cuts it short, and
        // the path would name another item.
        const QString host = url.host();
        const bool here = host.isEmpty() || host.compare(u"localhost", Qt::CaseInsensitive) == 0;
        const bool whole = !url.hasQuery() && !url.hasFragment();
        const QString path = here && whole ? Platform::PathCodec::pathOfUrl(url) : QString();
        if (!path.startsWith(QLatin1Char('/')))
            files.onlyLocalFiles = false;
        else
            files.paths.append(path);
    }
    return files;
}

FolderDrop planFolderDrop(const FileOps &ops, const DraggedFiles &files, const QString &folder,
                          Qt::DropActions allowed, std::stop_token stop)
{
    // Items are looked at this many at a time between looks at the stop.
    constexpr qsizetype slice = 256;
    const Qt::DropAction action = fileDropAction(allowed, FileDropUse::IntoFolder);
    if (!files.areFiles() || action == Qt::IgnoreAction)
        return {};
    FolderDrop drop;
    for (qsizetype at = 0; at < files.paths.size(); at += slice) {
        if (stop.stop_requested())
            return {};
        drop.carried += ops.movableItems(files.paths.mid(at, slice), folder);
    }
    if (drop.carried.isEmpty())
        return {};
    const bool whole = drop.carried.size() == files.paths.size();
    drop.perform = action;
    drop.reported = whole                              ? action
                    : allowed.testFlag(Qt::CopyAction) ? Qt::CopyAction
                                                       : Qt::IgnoreAction;
    return drop.isRefused() ? FolderDrop{} : drop;
}

} // namespace Core
