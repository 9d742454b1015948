/*
 * Makes a rename proposal from a file's recognised text. The new name is a date, an underscore and
 * a title, plus the old extension, and a destination folder may be added. The date comes from the
 * text when one is plausible, else from the file's creation or last-write time. Without a date or
 * a title the result is a proposal needing attention that keeps the recognitionMissing flag.
 */
#include "tools/content_rename_proposer.h"

#include "tools/content_text_reader.h"
#include "tools/date_finding.h"
#include "tools/title_extraction.h"

#include "platform/file_system.h"

#include <QFileInfo>

namespace Tools {
namespace {

// The file's own date: when it was created where the file system keeps that, else when
// it was last written (many Linux file systems keep no creation time).
std::optional<QDateTime> fileDate(Platform::FileSystem &fileSystem, const QString &path)
{
    const Platform::Result<Platform::EntryStatus> status =
        fileSystem.status(path, Platform::Links::Follow);
    if (!status)
        return std::nullopt;
    // Times are in nanoseconds, and dividing by 1'000'000 gives milliseconds. For example,
    // 5'123'456'789 ns becomes 5'123 ms, dropping the sub-millisecond part.
    const qint64 nanoseconds = status->created.value_or(status->modified);
    return QDateTime::fromMSecsSinceEpoch(nanoseconds / 1'000'000, QTimeZone::utc());
}

} // namespace

RenameProposal makeContentProposal(const QString &path, const QList<FolderCandidate> &candidates,
                                   const ProposalContext &context)
{
    const ContentsTextReader::Reading reading = context.reader.read(path, context.stop);
    const QString &text = reading.text;
    const std::optional<QDateTime> contentDate =
        firstPlausibleDate(text, context.now, context.zone);
    const std::optional<QDateTime> date =
        contentDate ? contentDate : fileDate(context.fileSystem, path);
    const std::optional<QString> title = extractTitle(text, titleLines);
    if (!date || !title) {
        RenameProposal proposal = RenameProposal::needingAttention(path);
        proposal.recognitionMissing = reading.recognitionMissing;
        return proposal;
    }

    RenameProposal proposal;
    proposal.path = path;
    proposal.recognitionMissing = reading.recognitionMissing;
    proposal.newName = formatDate(*date, context.zone) + QLatin1Char('_') + *title;
    const QString name = proposal.currentName();
    // dot > 0 skips names starting with a dot, and dot+1 < size skips a trailing dot. "scan.pdf"
    // gets ".pdf" appended, while ".profile" and "notes." get nothing.
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot > 0 && dot + 1 < name.size())
        proposal.newName += name.mid(dot);
    proposal.enabled = true;
    proposal.dateFromContent = contentDate.has_value();
    // A destination is set only when the best candidate reaches minimumDestinationScore. Otherwise
    // it stays empty, and applying keeps the file in its folder.
    if (const auto best =
            FolderCandidate::best(candidates, text, proposal.newName, minimumDestinationScore))
        proposal.destination = best->relativePath;
    return proposal;
}

} // namespace Tools
