#include "tools/rename_proposal.h"

#include "rename_unicode.h"

#include <QHash>

namespace Tools {

using RenameUnicode::composed;

QString RenameProposal::currentName() const
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

RenameProposal RenameProposal::needingAttention(const QString &path)
{
    RenameProposal proposal;
    proposal.path = path;
    proposal.newName = proposal.currentName();
    proposal.needsAttention = true;
    return proposal;
}

QString uniqueName(const QString &name, int index)
{
    const QString counter = QLatin1Char('_') + QString::number(index);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return name + counter;
    return name.left(dot) + counter + name.mid(dot);
}

QList<RenameProposal> makeNamesUnique(QList<RenameProposal> proposals,
                                      const QSet<QString> &existingNames)
{
    QSet<QString> taken;
    for (const RenameProposal &proposal : proposals)
        if (proposal.enabled)
            taken.insert(composed(proposal.currentName()));
    QSet<QString> used;
    for (const QString &existing : existingNames)
        if (QString name = composed(existing); !taken.contains(name))
            used.insert(std::move(name));
    // The counter each proposed name reached (0 for the name itself): every name below
    // it is taken and stays taken, so the next proposal of that name goes on from there.
    // Counting from 1 each time took the window seconds for a few thousand files that
    // propose one name.
    QHash<QString, int> reached;
    for (RenameProposal &proposal : proposals) {
        if (!proposal.enabled || proposal.needsAttention)
            continue;
        int &counter = reached[proposal.newName];
        QString candidate = counter == 0 ? proposal.newName : uniqueName(proposal.newName, counter);
        while (used.contains(composed(candidate)))
            candidate = uniqueName(proposal.newName, ++counter);
        used.insert(composed(candidate));
        proposal.newName = candidate;
    }
    return proposals;
}

} // namespace Tools
