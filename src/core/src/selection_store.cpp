#include "core/selection_store.h"

namespace Core {

FileSelectionStore &FileSelectionStore::shared()
{
    static FileSelectionStore store;
    return store;
}

void FileSelectionStore::setUrls(const QList<QUrl> &urls)
{
    if (urls == m_urls)
        return;
    m_urls = urls;
    Q_EMIT urlsChanged();
}

} // namespace Core
