#include "tools/comparison_model.h"

#include "core/localized_text.h"
#include "platform/file_system.h"
#include "platform/path_codec.h"

#include <algorithm>

namespace Tools {

namespace {

bool isFolder(const QString &path)
{
    Platform::EntryStatus status;
    return Platform::makeLocalFileSystem()->status(path, Platform::Links::Follow, status) == 0 &&
           status.isDirectory();
}

QString lastComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return Platform::PathCodec::displayText(trimmed.section(QLatin1Char('/'), -1));
}

} // namespace

ComparisonResult compareItems(const QString &left, const QString &right, int threads)
{
    const bool leftFolder = isFolder(left);
    const bool rightFolder = isFolder(right);
    if (leftFolder && rightFolder)
        return folderDiff(left, right, threads);
    if (leftFolder != rightFolder)
        return ComparisonMessage::FolderAndFile;
    if (isTextFile(left) && isTextFile(right)) {
        if (auto lines = lineDiff(left, right))
            return std::move(*lines);
        return ComparisonMessage::TooLargeOrUnreadable;
    }
    return filesHaveSameContents(left, right) ? ComparisonMessage::BinaryIdentical
                                              : ComparisonMessage::BinaryDifferent;
}

ComparisonModel::ComparisonModel(Browser::DiffPair pair, QObject *parent)
    : QObject(parent), m_pair(std::move(pair))
{
}

void ComparisonModel::setShowIdentical(bool show)
{
    if (show == m_showIdentical)
        return;
    m_showIdentical = show;
    Q_EMIT changed();
}

void ComparisonModel::apply(const ComparisonResult &result)
{
    if (const auto *lines = std::get_if<QList<DiffLine>>(&result)) {
        const bool changed = std::any_of(lines->cbegin(), lines->cend(), [](const DiffLine &l) {
            return l.kind != DiffLineKind::Common;
        });
        m_textDiff = changed ? *lines : QList<DiffLine>();
        if (m_textDiff.isEmpty())
            m_message.reset();
    } else if (const auto *rows = std::get_if<QList<FolderDiffEntry>>(&result)) {
        m_folderDiff = *rows;
    } else {
        m_message = messageText(std::get<ComparisonMessage>(result));
    }
    m_loading = false;
    Q_EMIT changed();
}

ComparisonModel::Content ComparisonModel::content() const
{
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

QString ComparisonModel::title() const
{
    return lastComponent(m_pair.left) + QStringLiteral("  ↔  ") + lastComponent(m_pair.right);
}

QString ComparisonModel::summaryText() const
{
    if (!m_textDiff.isEmpty()) {
        qsizetype added = 0;
        qsizetype removed = 0;
        for (const DiffLine &line : m_textDiff) {
            added += line.kind == DiffLineKind::Added;
            removed += line.kind == DiffLineKind::Removed;
        }
        return Core::localizedText(QStringLiteral("追加 {0} 行・削除 {1} 行"),
                                   QStringLiteral("{0} added, {1} removed"), added, removed);
    }
    if (!m_folderDiff.isEmpty()) {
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
