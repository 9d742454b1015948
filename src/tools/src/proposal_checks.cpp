/*
 * Checks a batch of rename proposals before any file moves and returns its findings keyed by issue
 * label. auditRenameProposals keeps only enabled proposals that change something and need no
 * attention. It compares names in composed Unicode form, so equal names encoded differently meet.
 * It gathers duplicate sources and targets, clashes with existing names, names that break the
 * naming rule and, given a root, missing or occupied destination folders. A list is added only
 * when it is non-empty, so an empty result means nothing was found.
 */
#include "tools/proposal_checks.h"

#include "core/url_path.h"

#include "rename_unicode.h"

#include "platform/file_system.h"

namespace Tools {
namespace {

using RenameUnicode::composed;

// Eight digits, an underscore, a title, a dot and an alphanumeric extension, as in
// "12345678_notes.txt".
const QString namingRulePattern = QStringLiteral("^[0-9]{8}_.+\\.[A-Za-z0-9]+$");

bool exists(Platform::FileSystem &fileSystem, const QString &path)
{
    // Links are not followed, so a link whose target is gone still counts as present and blocks
    // the name.
    return fileSystem.status(path, Platform::Links::DontFollow).has_value();
}

bool changesSomething(const RenameProposal &proposal)
{
    // Comparing composed forms means a name that differs only in how its accents are encoded is no
    // change; any destination is a move, so it always counts.
    return composed(proposal.currentName()) != composed(proposal.newName) ||
           !proposal.destination.isEmpty();
}

void addFinding(ProposalIssues &issues, const QString &label, const QStringList &names)
{
    if (!names.isEmpty())
        issues.insert(label, names);
}

void auditDestinations(const QList<RenameProposal> &active, const QString &root,
                       Platform::FileSystem &fileSystem, ProposalIssues &issues)
{
    QStringList missing;
    QStringList taken;
    for (const RenameProposal &proposal : active) {
        if (proposal.destination.isEmpty())
            continue;
        const QString folder = Core::UrlPath::childPath(root, proposal.destination);
        // Each missing folder is listed once, however many proposals point at it, while taken
        // paths are listed once per proposal and left unsorted.
        if (!exists(fileSystem, folder) && !missing.contains(proposal.destination))
            missing.append(proposal.destination);
        if (exists(fileSystem, Core::UrlPath::childPath(folder, proposal.newName)))
            taken.append(proposal.destination + QLatin1Char('/') + proposal.newName);
    }
    addFinding(issues, IssueLabel::missingDestination, RenameUnicode::sortedForDisplay(missing));
    addFinding(issues, IssueLabel::takenInDestination, taken);
}

} // namespace

bool followsNamingRule(const QString &name)
{
    // The rule's pattern alone lets "/", ":" and NUL through in the title part, and such
    // a name would move the file elsewhere or fail half-way.
    if (name == QStringLiteral(".") || name == QStringLiteral("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char(':')) ||
        name.contains(QChar(u'\0')))
        return false;
    return RenameUnicode::containsMatch(namingRulePattern, name);
}

QStringList duplicatedNames(const QStringList &names)
{
    QSet<QString> seen;
    QSet<QString> reported;
    QStringList duplicated;
    // A name is reported once, at its second appearance, so three copies of "a" give one entry and
    // the list follows those second appearances in order.
    for (const QString &name : names) {
        if (!seen.contains(name))
            seen.insert(name);
        else if (!reported.contains(name)) {
            reported.insert(name);
            duplicated.append(name);
        }
    }
    return duplicated;
}

ProposalIssues auditRenameProposals(const QList<RenameProposal> &proposals,
                                    const QSet<QString> &existingNames,
                                    const std::optional<QString> &root,
                                    Platform::FileSystem &fileSystem)
{
    QList<RenameProposal> active;
    for (const RenameProposal &proposal : proposals)
        if (proposal.enabled && !proposal.needsAttention && changesSomething(proposal))
            active.append(proposal);

    QStringList sources;
    QStringList targets;
    for (const RenameProposal &proposal : active) {
        sources.append(composed(proposal.currentName()));
        targets.append(composed(proposal.destination.isEmpty()
                                    ? proposal.newName
                                    : proposal.destination + QLatin1Char('/') + proposal.newName));
    }
    QSet<QString> existing;
    for (const QString &name : existingNames)
        existing.insert(composed(name));
    // Names being renamed away are freed, so a proposal may take a name that another proposal
    // leaves behind.
    const QSet<QString> freed(sources.cbegin(), sources.cend());

    QStringList clashes;
    QStringList badNames;
    for (const RenameProposal &proposal : active) {
        const QString name = composed(proposal.newName);
        // Only renames in place can meet the existing names here; names moved to a destination are
        // checked against that folder in auditDestinations.
        if (proposal.destination.isEmpty() && existing.contains(name) && !freed.contains(name))
            clashes.append(name);
        if (!followsNamingRule(name))
            badNames.append(name);
    }

    ProposalIssues issues;
    addFinding(issues, IssueLabel::duplicateSources,
               RenameUnicode::sortedForDisplay(duplicatedNames(sources)));
    addFinding(issues, IssueLabel::duplicateTargets,
               RenameUnicode::sortedForDisplay(duplicatedNames(targets)));
    addFinding(issues, IssueLabel::existingClash, clashes);
    addFinding(issues, IssueLabel::namingRule, badNames);
    // Without a root the destination folders cannot be located, so their checks are skipped.
    if (root)
        auditDestinations(active, *root, fileSystem, issues);
    return issues;
}

} // namespace Tools
