/*
 * Compares two picked items and holds the result for the comparison window. compareItems chooses
 * by kind: two folders get a folder diff, a folder and a file a message, two text files a line
 * diff, and anything else a byte comparison. The model gives out a generation number and a stop
 * token with begin, and apply takes only the result carrying the latest generation, so a
 * superseded or cancelled run is dropped. content then tells which one of loading, a message,
 * lines, folder entries or no differences to show.
 */
#include "tools/comparison_model.h"

#include "core/localized_text.h"
#include "core/work.h"
#include "platform/file_system.h"
#include "platform/path_codec.h"

#include <algorithm>
#include <memory>

namespace Tools {

namespace {

bool isFolder(Platform::FileSystem &fileSystem, const QString &path)
{
    // Links are followed, so a link to a folder counts as a folder; a status that cannot be read
    // counts as not a folder.
    const Platform::Result<Platform::EntryStatus> status =
        fileSystem.status(path, Platform::Links::Follow);
    return status && status->isDirectory();
}

bool hasChanges(const QList<DiffLine> &lines)
{
    return std::any_of(lines.cbegin(), lines.cend(),
                       [](const DiffLine &line) { return line.kind != DiffLineKind::Common; });
}

QString lastComponent(const QString &path)
{
    QString trimmed = path;
    // Trailing slashes are dropped first, so "a/b/" gives "b" rather than an empty last component.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return Platform::PathCodec::displayText(trimmed.section(QLatin1Char('/'), -1));
}

} // namespace

ComparisonResult compareItems(Platform::FileSystem &fileSystem, const QString &left,
                              const QString &right, int threads, std::stop_token stop)
{
    const bool leftFolder = isFolder(fileSystem, left);
    const bool rightFolder = isFolder(fileSystem, right);
    if (leftFolder && rightFolder)
        return folderDiff(fileSystem, left, right, threads, stop);
    // Exactly one of the two is a folder.
    if (leftFolder != rightFolder)
        return ComparisonMessage::FolderAndFile;
    if (isTextFile(fileSystem, left) && isTextFile(fileSystem, right)) {
        if (auto lines = lineDiff(fileSystem, left, right, stop)) {
            // Identical texts show no lines: they are neither laid out nor handed over.
            if (!hasChanges(*lines))
                return DiffRows();
            return DiffRows(std::move(*lines), stop);
        }
        // When lineDiff gives no lines, the result is this message rather than an empty diff.
        return ComparisonMessage::TooLargeOrUnreadable;
    }
    // Anything else, one text file and one binary file included, is compared byte for byte.
    return filesHaveSameContents(fileSystem, left, right, stop)
               ? ComparisonMessage::BinaryIdentical
               : ComparisonMessage::BinaryDifferent;
}

ComparisonModel::ComparisonModel(Browser::DiffPair pair, QObject *parent)
    : QObject(parent), m_pair(std::move(pair))
{
}

ComparisonModel::~ComparisonModel()
{
    // Any run still working is told to stop before the model goes.
    m_stop.request_stop();
    // Giving the texts of two large files back to the system takes it a while (a tenth
    // of a second for 250 MB), which the window would wait for.
    if (!m_textDiff.isEmpty())
        (void)Core::Work::shared().run(Core::WorkShare::cpu(),
                                       [rows = std::make_shared<DiffRows>(std::move(m_textDiff))] {
                                           DiffRows::releaseGradually(std::move(*rows));
                                       });
}

ComparisonRun ComparisonModel::begin()
{
    // The previous run is stopped and a new source is made, so the old run's token stays stopped
    // while the new run's token is live.
    m_stop.request_stop();
    m_stop = std::stop_source();
    const bool wasLoading = m_loading;
    m_loading = true;
    // changed is emitted only when loading starts, not again for a restart while loading is
    // already under way.
    if (!wasLoading)
        Q_EMIT changed();
    // Each run gets a new generation, which the caller hands back to apply together with its
    // result.
    return {++m_generation, m_stop.get_token()};
}

void ComparisonModel::cancel()
{
    m_stop.request_stop();
    // Raising the generation makes apply drop any result of the cancelled run; the loading state
    // is not changed here.
    ++m_generation;
}

void ComparisonModel::setShowIdentical(bool show)
{
    if (show == m_showIdentical)
        return;
    m_showIdentical = show;
    Q_EMIT changed();
}

void ComparisonModel::apply(quint64 generation, ComparisonResult result)
{
    // Example: begin gives 3 and then 4; a late result carrying 3 is ignored, and only the one
    // carrying 4 is shown.
    if (generation != m_generation)
        return;
    // The run is finished; a source without stop state makes the later request_stop calls of begin
    // and the destructor do nothing.
    m_stop = std::stop_source(std::nostopstate);
    if (auto *lines = std::get_if<DiffRows>(&result)) {
        // Line results without any change leave the text diff empty, and then any earlier message
        // is cleared.
        m_textDiff = hasChanges(lines->lines()) ? std::move(*lines) : DiffRows();
        if (m_textDiff.isEmpty())
            m_message.reset();
    } else if (auto *rows = std::get_if<QList<FolderDiffEntry>>(&result)) {
        m_folderDiff = std::move(*rows);
    } else {
        m_message = std::get<ComparisonMessage>(result);
    }
    m_loading = false;
    Q_EMIT changed();
}

ComparisonModel::Content ComparisonModel::content() const
{
    // Order of precedence: loading, then a message, then lines, then folder entries.
    if (m_loading)
        return Content::Loading;
    if (m_message)
        return Content::Message;
    if (!m_textDiff.isEmpty())
        return Content::Lines;
    if (!m_folderDiff.isEmpty())
        return Content::Folder;
    return Content::NoDifferences;
}

std::optional<QString> ComparisonModel::message() const
{
    return m_message ? std::optional(messageText(*m_message)) : std::nullopt;
}

QString ComparisonModel::title() const
{
    return lastComponent(m_pair.left) + QStringLiteral("  ↔  ") + lastComponent(m_pair.right);
}

QString ComparisonModel::summaryText() const
{
    if (!m_textDiff.isEmpty()) {
        qsizetype added = 0;
        qsizetype removed = 0;
        for (const DiffLine &line : m_textDiff.lines()) {
            // Each line adds one to at most one of the counts, by its kind; common lines add to
            // neither.
            added += line.kind == DiffLineKind::Added;
            removed += line.kind == DiffLineKind::Removed;
        }
        return Core::localizedText(QStringLiteral("追加 {0} 行・削除 {1} 行"),
                                   QStringLiteral("{0} added, {1} removed"), added, removed);
    }
    if (!m_folderDiff.isEmpty()) {
        // One count for each status, indexed by the status's integer value; identical entries are
        // counted but left out of the summary.
        qsizetype counts[4] = {0, 0, 0, 0};
        for (const FolderDiffEntry &entry : m_folderDiff)
            ++counts[int(entry.status)];
        return Core::localizedText(QStringLiteral("左だけ {0}・右だけ {1}・変更 {2}"),
                                   QStringLiteral("{0} only on the left, {1} only on the right, "
                                                  "{2} changed"),
                                   counts[int(FolderDiffStatus::OnlyLeft)],
                                   counts[int(FolderDiffStatus::OnlyRight)],
                                   counts[int(FolderDiffStatus::Different)]);
    }
    return {};
}

QList<FolderDiffEntry> ComparisonModel::visibleEntries() const
{
    // With identical entries shown the whole list is returned; otherwise they are filtered out and
    // the order is kept.
    if (m_showIdentical)
        return m_folderDiff;
    QList<FolderDiffEntry> shown;
    for (const FolderDiffEntry &entry : m_folderDiff)
        if (entry.status != FolderDiffStatus::Identical)
            shown.append(entry);
    return shown;
}

QString ComparisonModel::statusLabel(FolderDiffStatus status)
{
    switch (status) {
    case FolderDiffStatus::OnlyLeft:
        return Core::localizedText(QStringLiteral("左だけ"), QStringLiteral("Left only"));
    case FolderDiffStatus::OnlyRight:
        return Core::localizedText(QStringLiteral("右だけ"), QStringLiteral("Right only"));
    case FolderDiffStatus::Different:
        return Core::localizedText(QStringLiteral("変更あり"), QStringLiteral("Changed"));
    case FolderDiffStatus::Identical:
        return Core::localizedText(QStringLiteral("同一"), QStringLiteral("Identical"));
    }
    return {};
}

QString ComparisonModel::messageText(ComparisonMessage message)
{
    switch (message) {
    case ComparisonMessage::FolderAndFile:
        return Core::localizedText(
            QStringLiteral("フォルダとファイルは比較できません。同じ種類どうしを選んでください。"),
            QStringLiteral("A folder and a file can't be compared. Choose two of the same kind."));
    case ComparisonMessage::TooLargeOrUnreadable:
        return Core::localizedText(
            QStringLiteral("ファイルが大きすぎるか読み込めないため、行差分を表示できません。"),
            QStringLiteral(
                "The file is too large or can't be read, so no line diff can be shown."));
    case ComparisonMessage::BinaryIdentical:
        return Core::localizedText(QStringLiteral("バイナリファイルです。内容は完全に同一です。"),
                                   QStringLiteral("Binary files. The contents are identical."));
    case ComparisonMessage::BinaryDifferent:
        return Core::localizedText(
            QStringLiteral(
                "バイナリファイルです。内容が異なります（テキスト差分は表示できません）。"),
            QStringLiteral("Binary files. The contents differ (no line diff can be shown)."));
    }
    return {};
}

} // namespace Tools
