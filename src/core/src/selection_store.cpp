/*
 * Holds a selection as paths and builds the matching URLs lazily, caching them until new paths
 * arrive; each accepted change emits urlsChanged.
 */
#include "core/selection_store.h"

#include "core/url_path.h"

namespace Core {

const QList<QUrl> &FileSelectionStore::urls() const
{
    if (!m_urlsMade) {
        m_urls.clear();
        m_urls.reserve(m_paths.size());
        for (const QString &path : m_paths)
            m_urls.append(UrlPath::toUrl(path));
        m_urlsMade = true;
    }
    return m_urls;
}

void FileSelectionStore::setUrls(const QList<QUrl> &urls)
{
    if (urls == this->urls())
        return;
    m_urls = urls;
    m_paths.clear();
    m_urlsMade = true;
    Q_EMIT urlsChanged();
}

void FileSelectionStore::setPaths(const QStringList &paths)
{
    // Once URLs are built or were set directly, the paths are not compared, so the call always
    // replaces them and emits.
    if (!m_urlsMade && paths == m_paths)
        return;
    m_paths = paths;
    m_urlsMade = false;
    Q_EMIT urlsChanged();
}

} // namespace Core
