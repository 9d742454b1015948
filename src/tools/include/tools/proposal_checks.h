#pragma once

#include "tools/rename_proposal.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {
class FileSystem;
}

namespace Tools {

// The findings of the checks, by issue label: names concerned, never an empty list.
using ProposalIssues = QMap<QString, QStringList>;

// The six issue labels. They are Japanese in every language (the sheet looks them up
// in the translation tables as they are).
namespace IssueLabel {
inline const QString duplicateSources = QStringLiteral(u"元ファイルの重複");
inline const QString duplicateTargets = QStringLiteral(u"行き先の重複");
inline const QString existingClash = QStringLiteral(u"既存ファイルとの衝突");
inline const QString namingRule = QStringLiteral(u"命名規則違反");
inline const QString missingDestination = QStringLiteral(u"存在しない移動先");
inline const QString takenInDestination = QStringLiteral(u"行き先に同名あり");
} // namespace IssueLabel

// Whether a new name follows the dated naming rule: eight ASCII digits, an underscore,
// a title, a full stop and an extension of ASCII letters and digits; and whether it is a
// name the file system can take at all (no "/", ":" or NUL, not "." or "..").
bool followsNamingRule(const QString &name);

// The texts that occur more than once in the list, each once, in the order of their
// second occurrence.
QStringList duplicatedNames(const QStringList &names);

// Checks the proposals before anything is renamed or moved: equal current names,
// equal targets, names taken in the folder (`existingNames`), names breaking the naming
// rule, and, with a root, missing destination folders and names taken there. Only
// enabled proposals that change something are checked; names are compared composed.
// Reads the file system only to test whether destinations and targets exist.
ProposalIssues auditRenameProposals(const QList<RenameProposal> &proposals,
                                    const QSet<QString> &existingNames,
                                    const std::optional<QString> &root,
                                    Platform::FileSystem &fileSystem);

} // namespace Tools
