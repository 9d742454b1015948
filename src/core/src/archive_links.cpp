#include "archive_links.h"

#include <QByteArrayList>

#include <climits>

namespace Core::Archives {

namespace {

// As many links as the system follows in one path before it gives up.
constexpr int mostLinksFollowed = 40;
// As many steps (names of folders, "..") as a walk may take. Each followed link may add
// a path of the system's longest, and every link may be walked through by every other:
// an archive of a few kilobytes of links could hold the expansion for minutes. No link
// anyone makes needs a way this long.
constexpr int mostSteps = PATH_MAX;

// The path walked so far, with where each of its parts begins: a step back cuts the
// path, and a step ahead appends to it, so a walk costs what its parts hold, not their
// count times the path's length.
class WalkedPath
{
public:
    void push(QByteArrayView part)
    {
        m_starts.append(m_joined.size());
        if (!m_joined.isEmpty())
            m_joined += '/';
        m_joined += part;
    }
    void pop() { m_joined.truncate(m_starts.takeLast()); }
    bool isEmpty() const { return m_starts.isEmpty(); }
    const QByteArray &joined() const { return m_joined; }

private:
    QByteArray m_joined;
    QList<qsizetype> m_starts;
};

} // namespace

bool ArchiveLinks::add(const QByteArray &path, const QByteArray &target)
{
    const bool again = m_targets.contains(path);
    if (!again)
        m_paths.append(path);
    m_targets.insert(path, target);
    m_pathSizes.insert(path.size());
    return again;
}

const QByteArray *ArchiveLinks::targetOf(const QByteArray &name) const
{
    if (!m_pathSizes.contains(name.size()))
        return nullptr;
    const auto link = m_targets.constFind(name);
    return link == m_targets.constEnd() ? nullptr : &*link;
}

// Names that are not links are taken as they are written: a folder's ".." is its parent,
// and a missing name or a file ends the path on the disk, so nothing reaches further
// than the names say. A target longer than the system takes cannot be a link on the
// disk: one met on the way is taken as leading outside (the link itself is refused when
// it is made), and so is a way longer than any link needs.
bool ArchiveLinks::leadsOutside(const QByteArray &path) const
{
    WalkedPath at;
    const QByteArrayList own = path.split('/');
    for (qsizetype i = 0; i + 1 < own.size(); ++i) {
        at.push(own.at(i));
        if (targetOf(at.joined()))
            return true;
    }
    const QByteArray &target = m_targets.value(path);
    if (target.isEmpty() || target.startsWith('/'))
        return true; // absolute (or empty)
    QByteArrayList ahead = target.split('/');
    qsizetype next = 0;
    int followed = 0;
    int steps = 0;
    while (next < ahead.size()) {
        if (++steps > mostSteps)
            return true;
        const QByteArray part = ahead.at(next++);
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (at.isEmpty())
                return true;
            at.pop();
            continue;
        }
        at.push(part);
        const QByteArray *link = targetOf(at.joined());
        if (!link)
            continue;
        if (++followed > mostLinksFollowed || link->startsWith('/') || link->size() >= PATH_MAX)
            return true;
        at.pop();
        ahead = link->split('/') + ahead.mid(next);
        next = 0;
    }
    return false;
}

} // namespace Core::Archives
