#pragma once

#include "tools/destination_candidates.h"
#include "tools/rename_proposal.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <stop_token>

namespace Platform {
class FileSystem;
}

namespace Tools {

class ContentsTextReader;

// What proposing a name for one file needs besides the file: the reader of its
// contents, the file system for its date, and today's date where the user is.
struct ProposalContext
{
    const ContentsTextReader &reader;
    Platform::FileSystem &fileSystem;
    QDateTime now;
    QTimeZone zone = QTimeZone::systemTimeZone();
    // Ends the reading of the file; it then needs attention.
    std::stop_token stop = {};
};

// The score a destination must reach to be proposed.
inline constexpr int minimumDestinationScore = 4;
// How many qualifying lines the title is chosen from.
inline constexpr int titleLines = 20;

// One file's proposal: the first plausible date of its contents (else the file's own
// date), an underscore, the title of its contents and its extension as it is, and the
// best destination among the candidates. A file without a date or title needs
// attention. Reads the file (a scan for seconds): any thread but the main one.
RenameProposal makeContentProposal(const QString &path, const QList<FolderCandidate> &candidates,
                                   const ProposalContext &context);

} // namespace Tools
