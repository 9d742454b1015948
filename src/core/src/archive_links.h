#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

namespace Core::Archives {

// The symbolic links of an archive being expanded, by their cleaned path below the new
// folder, to be made once every other entry is out: made earlier, a link could carry
// a later entry's data outside the folder.
class ArchiveLinks
{
public:
    // A later link of the same path takes the place of the earlier one, as the later
    // member of a name does: true when it did.
    bool add(const QByteArray &path, const QByteArray &target);
    bool contains(const QByteArray &path) const { return m_targets.contains(path); }
    // Forgets a link that cannot be made (its path was taken by another entry).
    void remove(const QByteArray &path) { m_targets.remove(path); }
    // The paths in the order they came, those removed since included.
    const QList<QByteArray> &paths() const { return m_paths; }
    QByteArray target(const QByteArray &path) const { return m_targets.value(path); }

    // Whether the link at `path`, once every link kept here is made, leads outside the
    // folder: its target, followed step by step through the other links, climbs above
    // the folder or is absolute at some step, it follows more links than the system
    // would or takes more steps than any link needs, or it lies below another link.
    bool leadsOutside(const QByteArray &path) const;

private:
    // The target of the link at `name`, or null when it is none; only a name of a link
    // path's length is looked up, so that a walk along a long path looks up few of its
    // folders.
    const QByteArray *targetOf(const QByteArray &name) const;
    QList<QByteArray> m_paths;
    QHash<QByteArray, QByteArray> m_targets;
    QSet<qsizetype> m_pathSizes;
};

} // namespace Core::Archives
