/*
 * Keeps the state of a folder-size report (the folder, the hidden-files choice, the latest scan's
 * results and whether a scan runs) and derives the title, status line, bar proportions and
 * per-entry actions from it. startScan stops the previous scan through its stop source, clears the
 * results, emits changed and hands the scanner to the background runner. Its completion stores the
 * results only if no newer scan began since, which a generation counter checks. The destructor
 * requests a stop so a running scan can end early.
 */
#include "commands/folder_size_panel_model.h"

#include "core/byte_count.h"
#include "core/localized_text.h"

#include <memory>

namespace Commands {

namespace {

// Any nonzero share is drawn at least this wide, so a tiny item still shows a visible sliver.
constexpr double minimumFilledWidth = 3.0;

QString folderDisplayName(const QString &folder)
{
    // The last non-empty section: "/home/a/" gives "a"; the root "/" has none, so it shows as "/".
    const QString name = folder.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    return name.isEmpty() ? QStringLiteral("/") : name;
}

} // namespace

FolderSizePanelModel::FolderSizePanelModel(Scanner scanner,
                                           Browser::BackgroundRunner runInBackground,
                                           QObject *parent)
    : QObject(parent), m_scanner(std::move(scanner)), m_runInBackground(std::move(runInBackground))
{
}

FolderSizePanelModel::~FolderSizePanelModel()
{
    m_stop.request_stop();
}

void FolderSizePanelModel::startScan(const QString &folder, bool showHidden)
{
    m_folder = folder;
    m_showHidden = showHidden;
    // Each scan takes a new generation number, so a completion can tell whether it is still the
    // latest.
    const quint64 generation = ++m_generation;
    m_stop.request_stop();
    // A stop source stays stopped once requested, so the new scan needs a fresh one rather than
    // the old token.
    m_stop = std::stop_source();
    m_results = {};
    m_isScanning = true;
    Q_EMIT changed();
    // Shared by both lambdas: the background one fills it, the completion moves the results out.
    auto scan = std::make_shared<Core::FolderSizeEntry::Scan>();
    m_runInBackground(
        this,
        [scanner = m_scanner, scan, folder, showHidden, stop = m_stop.get_token()] {
            *scan = scanner(folder, showHidden, stop);
        },
        [this, scan, generation] {
            // A newer startScan ran meanwhile, so these results belong to a folder no longer asked
            // for.
            if (generation != m_generation)
                return;
            m_results = std::move(*scan);
            m_isScanning = false;
            Q_EMIT changed();
        });
}

QString FolderSizePanelModel::title() const
{
    return Core::localizedText(QStringLiteral("容量分析：「{0}」"), QStringLiteral("Size of “{0}”"),
                               folderDisplayName(m_folder));
}

QString FolderSizePanelModel::statusText() const
{
    if (m_isScanning)
        return Core::localizedText(QStringLiteral("集計中…"), QStringLiteral("total|Calculating…"));
    return Core::localizedCount(
        QStringLiteral("合計 {1}・{0} 項目"), QStringLiteral("{1} total, {0} item"),
        QStringLiteral("{1} total, {0} items"), m_results.size(), Core::formatByteCount(total()));
}

qint64 FolderSizePanelModel::barScale() const
{
    // The first entry's size is the bar scale, at least 1 so a share never divides by zero; an
    // empty scan gives 1.
    return m_results.isEmpty() ? 1 : qMax<qint64>(1, m_results.sizeAt(0));
}

double FolderSizePanelModel::barShare(qint64 size, qint64 scale)
{
    // Size 50 against scale 200 gives 0.25; a scale of 0 is treated as 1.
    return double(size) / double(qMax<qint64>(1, scale));
}

double FolderSizePanelModel::filledWidth(double share, double barWidth)
{
    if (share <= 0)
        return 0;
    // Share 0.01 of a 120-wide bar is 1.2, which is raised to 3; a zero share draws nothing.
    return qMax(minimumFilledWidth, share * barWidth);
}

QList<FolderSizePanelModel::EntryAction>
FolderSizePanelModel::entryActions(const Core::FolderSizeEntry &entry)
{
    // Only a folder can be analyzed further; files get just Reveal and Copy Path.
    if (entry.isDirectory)
        return {EntryAction::AnalyzeFolder, EntryAction::Reveal, EntryAction::CopyPath};
    return {EntryAction::Reveal, EntryAction::CopyPath};
}

QString FolderSizePanelModel::actionTitle(EntryAction action)
{
    switch (action) {
    case EntryAction::AnalyzeFolder:
        return Core::localizedText(QStringLiteral("この中を分析"),
                                   QStringLiteral("Analyze This Folder"));
    case EntryAction::Reveal:
        return Core::localizedText(QStringLiteral("ファイルマネージャで表示"),
                                   QStringLiteral("Reveal in File Manager"));
    case EntryAction::CopyPath:
        return Core::localizedText(QStringLiteral("パスをコピー"), QStringLiteral("Copy Path"));
    }
    return {};
}

} // namespace Commands
