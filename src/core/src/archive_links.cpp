#include "archive_links.h"

#include <QByteArrayList>

namespace Core::Archives {

namespace {

// As many links as the system follows in one path before it gives up.
constexpr int mostLinksFollowed = 40;

} // namespace

bool ArchiveLinks::add(const QByteArray &path, const QByteArray &target)
{
    const bool again = m_targets.contains(path);
    if (!again)
        m_paths.append(path);
    m_targets.insert(path, target);
    return again;
}

// Names that are not links are taken as they are written: a folder's ".." is its parent,
// and a missing name or a file ends the path on the disk, so nothing reaches further
// than the names say.
bool ArchiveLinks::leadsOutside(const QByteArray &path) const
{
    QByteArrayList at = path.split('/');
    at.removeLast();
    for (qsizetype depth = 1; depth <= at.size(); ++depth)
        if (m_targets.contains(at.first(depth).join('/')))
            return true;
    QByteArrayList ahead = m_targets.value(path).split('/');
    if (ahead.value(0).isEmpty())
        return true; // absolute (or empty)
    int followed = 0;
    while (!ahead.isEmpty()) {
        const QByteArray part = ahead.takeFirst();
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (at.isEmpty())
                return true;
            at.removeLast();
            continue;
        }
        at.append(part);
        const auto link = m_targets.constFind(at.join('/'));
        if (link == m_targets.constEnd())
            continue;
        if (++followed > mostLinksFollowed || link->startsWith('/'))
            return true;
        at.removeLast();
        ahead = link->split('/') + ahead;
    }
    return false;
}

} // namespace Core::Archives
