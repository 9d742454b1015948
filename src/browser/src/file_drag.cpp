/*
 * Builds drag data from only the local-file URLs of a list, or returns nothing when none of them
 * is local.
 */
#include "browser/file_drag.h"

namespace Browser {

std::unique_ptr<QMimeData> fileDragData(const QList<QUrl> &urls)
{
    QList<QUrl> files;
    for (const QUrl &url : urls)
        if (url.isLocalFile())
            files.append(url);
    if (files.isEmpty())
        return nullptr;
    auto data = std::make_unique<QMimeData>();
    data->setUrls(files);
    return data;
}

} // namespace Browser
