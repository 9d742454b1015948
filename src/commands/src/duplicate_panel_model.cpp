#include "commands/duplicate_panel_model.h"

#include "core/byte_count.h"
#include "core/localized_text.h"
#include "core/url_path.h"

#include <memory>

namespace Commands {

namespace {

QString displayPath(const QString &path, const QString &root)
{
    const QString standardized = Core::UrlPath::standardized(path);
    if (root == QLatin1String("/"))
        return standardized.mid(1);
    if (standardized.startsWith(root + QLatin1Char('/')))
        return standardized.mid(root.size() + 1);
    return standardized.section(QLatin1Char('/'), -1);
}

} // namespace

DuplicatePanelModel::DuplicatePanelModel(QString scope, Finder finder,
                                         Browser::BackgroundRunner runInBackground, QObject *parent)
    : QObject(parent), m_scope(Core::UrlPath::standardized(scope)), m_finder(std::move(finder)),
      m_runInBackground(std::move(runInBackground))
{
}

DuplicatePanelModel::~DuplicatePanelModel()
{
    m_stop.request_stop();
}

QString DuplicatePanelModel::scanRoot() const
{
    return m_wholeComputer ? QStringLiteral("/") : m_scope;
}

void DuplicatePanelModel::setSearchesWholeComputer(bool whole, bool showHidden)
{
    if (whole == m_wholeComputer)
        return;
    m_wholeComputer = whole;
    startScan(showHidden);
}

void DuplicatePanelModel::startScan(bool showHidden)
{
    const QString root = scanRoot();
    const quint64 generation = ++m_generation;
    m_stop.request_stop();
    m_stop = std::stop_source();
    m_isScanning = true;
    m_rows.clear();
    m_summary.reset();
    Q_EMIT changed();
    auto groups = std::make_shared<QList<Core::DuplicateGroup>>();
    m_runInBackground(
        this,
        [finder = m_finder, groups, root, showHidden, stop = m_stop.get_token()] {
            *groups = finder(root, showHidden, stop);
        },
        [this, groups, root, generation] {
            if (generation != m_generation)
                return;
            m_rows = rowsOf(*groups, root);
            m_summary = summaryOf(*groups);
            m_isScanning = false;
            Q_EMIT changed();
        });
}

QList<DuplicateRow> DuplicatePanelModel::rowsOf(const QList<Core::DuplicateGroup> &groups,
                                                const QString &root)
{
    QList<DuplicateRow> rows;
    const QString base = Core::UrlPath::standardized(root);
    for (qsizetype g = 0; g < groups.size(); ++g)
        for (const QString &path : groups.at(g).paths)
            rows.append({path, displayPath(path, base), groups.at(g).size, int(g)});
    return rows;
}

QString DuplicatePanelModel::summaryOf(const QList<Core::DuplicateGroup> &groups)
{
    if (groups.isEmpty())
        return Core::localizedText(QStringLiteral("重複は見つかりませんでした"),
                                   QStringLiteral("No duplicates found"));
    qint64 wasted = 0;
    qsizetype files = 0;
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
    const QString name = m_scope.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    return Core::localizedText(QStringLiteral("「{0}」以下"), QStringLiteral("In “{0}”"),
                               name.isEmpty() ? QStringLiteral("/") : name);
}

QString DuplicatePanelModel::scanningText()
{
    return Core::localizedText(QStringLiteral("スキャン中…"), QStringLiteral("Scanning…"));
}

} // namespace Commands
