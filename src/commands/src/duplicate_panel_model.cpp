/*
 * Keeps the report of a duplicate-finder tab. startScan runs the finder and reads each row's
 * record in the background, and the main thread takes the result only if no later scan has begun.
 * dropMissing checks the rows' files in the background and removes the ones that are gone; it is
 * guarded by the scan generation and by its own edit counter. The static helpers turn the finder's
 * groups into adjacent numbered rows, turn rows back into groups, and write the summary text.
 */
#include "commands/duplicate_panel_model.h"

#include "core/byte_count.h"
#include "core/localized_text.h"
#include "core/url_path.h"

#include <memory>
#include <utility>

namespace Commands {

namespace {

// The path as shown under `root`. Under "/" it is the standardized path without its leading slash;
// inside root it is the part after "root/"; otherwise it is only the last component. For root
// "/a", "/a/b/c.txt" gives "b/c.txt" and "/x/c.txt" gives "c.txt". The added '/' keeps "/ab/c"
// from matching root "/a".
QString displayPath(const QString &path, const QString &root)
{
    const QString standardized = Core::UrlPath::standardized(path);
    if (root == QLatin1String("/"))
        return standardized.mid(1);
    if (standardized.startsWith(root + QLatin1Char('/')))
        return standardized.mid(root.size() + 1);
    return standardized.section(QLatin1Char('/'), -1);
}

// The file's record as the list shows it: named by its path from the folder searched.
Core::FileItem reportItem(const DuplicateRow &row, const DuplicatePanelModel::ItemReader &read)
{
    // Without a reader the fields start empty, so the record holds only the path and the names set
    // below.
    Core::FileItem::Fields fields;
    if (read)
        fields = read(row.path).fields();
    // The row's path always wins over whatever the reader returned.
    fields.path = row.path;
    // When there is no reader, or it gave no file name, the last path component is used.
    if (fields.fileName.isEmpty())
        fields.fileName = row.path.section(QLatin1Char('/'), -1);
    // The list shows the display path, such as "b/c.txt", instead of the bare file name.
    fields.name = row.displayPath;
    return Core::FileItem(std::move(fields));
}

} // namespace

// The scope is standardized once here, so scanRoot and displayPath work with the same form of it.
DuplicatePanelModel::DuplicatePanelModel(QString scope, Finder finder,
                                         Browser::BackgroundRunner runInBackground,
                                         ItemReader readItem, QObject *parent)
    : QObject(parent), m_scope(Core::UrlPath::standardized(scope)), m_finder(std::move(finder)),
      m_runInBackground(std::move(runInBackground)), m_readItem(std::move(readItem))
{
}

DuplicatePanelModel::~DuplicatePanelModel()
{
    // Asks the scan under way to stop, so its finder and its row reading end early.
    m_stop.request_stop();
}

QString DuplicatePanelModel::scanRoot() const
{
    return m_wholeComputer ? QStringLiteral("/") : m_scope;
}

void DuplicatePanelModel::setSearchesWholeComputer(bool whole, bool showHidden)
{
    // Choosing the same scope again does nothing, and no scan restarts.
    if (whole == m_wholeComputer)
        return;
    m_wholeComputer = whole;
    startScan(showHidden);
}

void DuplicatePanelModel::startScan(bool showHidden)
{
    const QString root = scanRoot();
    // A later startScan increments m_generation, so this scan's done callback sees a mismatch and
    // drops its report.
    const quint64 generation = ++m_generation;
    m_stop.request_stop();
    // The old source stays stopped for the old scan's token, and the new scan gets a fresh one.
    m_stop = std::stop_source();
    m_isScanning = true;
    m_rows.clear();
    m_summary.reset();
    // The rows are cleared and the change is signalled at once, so the view shows the busy state
    // with an empty report.
    Q_EMIT changed();
    struct Report
    {
        QList<DuplicateRow> rows;
        QString summary;
    };
    // Shared by both callbacks: the work fills it off the main thread, and done moves its contents
    // out.
    auto report = std::make_shared<Report>();
    m_runInBackground(
        this,
        [finder = m_finder, read = m_readItem, report, root, showHidden,
         stop = m_stop.get_token()] {
            const QList<Core::DuplicateGroup> groups = finder(root, showHidden, stop);
            report->rows = rowsOf(groups, root);
            // Each row's facts are read from the disk: a whole computer's thousands of
            // copies take seconds, which a quit or a new scan does not wait for.
            for (DuplicateRow &row : report->rows) {
                // After a stop the work ends with no rows and an empty summary.
                if (stop.stop_requested()) {
                    report->rows.clear();
                    return;
                }
                row.item = reportItem(row, read);
            }
            report->summary = summaryOf(groups);
        },
        [this, report, generation] {
            // Only the latest scan publishes, so an older one neither replaces the rows nor ends
            // m_isScanning.
            if (generation != m_generation)
                return;
            m_rows = std::move(report->rows);
            m_summary = std::move(report->summary);
            m_isScanning = false;
            Q_EMIT changed();
        });
}

void DuplicatePanelModel::dropMissing(Exists exists)
{
    // A running scan will replace the rows anyway, and an empty report has nothing to check.
    if (m_isScanning || m_rows.isEmpty())
        return;
    // The paths are copied for the worker, which must not read m_rows.
    QStringList paths;
    for (const DuplicateRow &row : std::as_const(m_rows))
        paths.append(row.path);
    auto missing = std::make_shared<QSet<QString>>();
    const quint64 generation = m_generation;
    // Each check gets its own edit number. Its result applies only if neither a new scan nor a
    // newer check has started since.
    const quint64 edit = ++m_edits;
    m_runInBackground(
        this,
        [paths, missing, exists = std::move(exists)] {
            for (const QString &path : paths)
                if (!exists(path))
                    missing->insert(path);
        },
        [this, missing, generation, edit] {
            // A newer scan or check has the say.
            if (generation != m_generation || edit != m_edits || missing->isEmpty())
                return;
            // The groups are renumbered, and the summary is recomputed from the rows that remain.
            m_rows = withoutPaths(m_rows, *missing);
            m_summary = summaryOf(groupsOf(m_rows));
            Q_EMIT changed();
        });
}

void DuplicatePanelModel::retranslate()
{
    // Only a finished report has a summary. It is rebuilt from the current rows, so it also
    // reflects files that were dropped.
    if (m_summary)
        m_summary = summaryOf(groupsOf(m_rows));
}

QList<Core::FileItem> DuplicatePanelModel::items() const
{
    QList<Core::FileItem> items;
    items.reserve(m_rows.size());
    for (const DuplicateRow &row : m_rows)
        items.append(row.item);
    return items;
}

// Walks runs of adjacent rows that share a group number, keeping a run's non-missing rows only
// when at least two remain, and numbers the kept groups from 0. For groups 0:{a,b} and 1:{c,d,e}
// with b missing, a is left alone and goes, and c, d and e become group 0.
QList<DuplicateRow> DuplicatePanelModel::withoutPaths(const QList<DuplicateRow> &rows,
                                                      const QSet<QString> &missing)
{
    QList<DuplicateRow> kept;
    int group = 0;
    for (qsizetype first = 0; first < rows.size();) {
        qsizetype end = first;
        QList<DuplicateRow> left;
        for (; end < rows.size() && rows.at(end).group == rows.at(first).group; ++end)
            if (!missing.contains(rows.at(end).path))
                left.append(rows.at(end));
        if (left.size() > 1) {
            for (DuplicateRow &row : left)
                row.group = group;
            kept.append(left);
            ++group;
        }
        first = end;
    }
    return kept;
}

// A new group starts wherever the group number differs from the previous row's. The size comes
// from the group's first row, and the other fields are default-constructed.
QList<Core::DuplicateGroup> DuplicatePanelModel::groupsOf(const QList<DuplicateRow> &rows)
{
    QList<Core::DuplicateGroup> groups;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i == 0 || rows.at(i).group != rows.at(i - 1).group)
            groups.append({{}, rows.at(i).size, {}});
        groups.last().paths.append(rows.at(i).path);
    }
    return groups;
}

QList<DuplicateRow> DuplicatePanelModel::rowsOf(const QList<Core::DuplicateGroup> &groups,
                                                const QString &root)
{
    QList<DuplicateRow> rows;
    const QString base = Core::UrlPath::standardized(root);
    for (qsizetype g = 0; g < groups.size(); ++g)
        for (const QString &path : groups.at(g).paths)
            rows.append({path, displayPath(path, base), groups.at(g).size, int(g), {}});
    return rows;
}

QString DuplicatePanelModel::summaryOf(const QList<Core::DuplicateGroup> &groups)
{
    if (groups.isEmpty())
        return Core::localizedText(QStringLiteral("重複は見つかりませんでした"),
                                   QStringLiteral("No duplicates found"));
    qint64 wasted = 0;
    qsizetype files = 0;
    // The file count includes every path of every group, so groups of 2 and 3 files report 5
    // duplicate files.
    for (const Core::DuplicateGroup &group : groups) {
        wasted += group.wastedBytes();
        files += group.paths.size();
    }
    return Core::localizedText(
        QStringLiteral("{0}・{1}（無駄 {2}）"), QStringLiteral("{0}, {1} ({2} wasted)"),
        Core::localizedCount(QStringLiteral("{0} 組"), QStringLiteral("{0} group"),
                             QStringLiteral("{0} groups"), groups.size()),
        Core::localizedCount(QStringLiteral("{0} 個の重複"), QStringLiteral("{0} duplicate file"),
                             QStringLiteral("{0} duplicate files"), files),
        Core::formatByteCount(wasted));
}

QString DuplicatePanelModel::title()
{
    return Core::localizedText(QStringLiteral("重複ファイルを検索"),
                               QStringLiteral("Find Duplicate Files"));
}

QString DuplicatePanelModel::wholeComputerTitle()
{
    return Core::localizedText(QStringLiteral("コンピュータ全体"),
                               QStringLiteral("Entire Computer"));
}

QString DuplicatePanelModel::scopeTitle() const
{
    // SectionSkipEmpty ignores a trailing slash. For the scope "/" the name is empty, so "/" is
    // shown instead.
    const QString name = m_scope.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    return Core::localizedText(QStringLiteral("「{0}」以下"), QStringLiteral("In “{0}”"),
                               name.isEmpty() ? QStringLiteral("/") : name);
}

QString DuplicatePanelModel::scanningText()
{
    return Core::localizedText(QStringLiteral("スキャン中…"), QStringLiteral("Scanning…"));
}

} // namespace Commands
