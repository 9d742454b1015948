#include "app/show_plan.h"

#include "core/localized_text.h"
#include "core/url_path.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <optional>

namespace App {

namespace {

// The standardized path of a file URI on this computer; none for another scheme, for
// a file on another host, or for a path that is not absolute.
std::optional<QString> localPath(const QString &uri)
{
    const QUrl url(uri);
    if (!url.isValid() || url.scheme() != u"file" ||
        !(url.host().isEmpty() || url.host() == u"localhost"))
        return std::nullopt;
    QString path = Core::UrlPath::fromUrl(url);
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return path;
}

// The plan's tabs, indexed by folder, with each tab's selection as a set: a request of
// many locations is planned in time that grows with its size alone.
class TabPlanner
{
public:
    explicit TabPlanner(QList<ShowTab> &tabs) : m_tabs(tabs) {}

    bool isFull() const { return m_tabs.size() >= showTabsLimit; }
    bool has(const QString &folder) const { return m_index.contains(folder); }
    // Whether a location could still be shown: its folder or itself has a tab, or
    // another tab may open.
    bool mayTake(const QString &path, const std::optional<QString> &parent) const
    {
        return !isFull() || has(path) || (parent && has(*parent));
    }
    // The tab of `folder`, made at the end when there is none yet; with `item`, that
    // item is selected in it, once.
    void add(const QString &folder, const std::optional<QString> &item)
    {
        auto found = m_index.constFind(folder);
        if (found == m_index.cend()) {
            found = m_index.insert(folder, m_tabs.size());
            m_tabs.append({folder, {}});
            m_selected.append(QSet<QString>());
        }
        if (item && !m_selected[*found].contains(*item)) {
            m_selected[*found].insert(*item);
            m_tabs[*found].selection.append(*item);
        }
    }

private:
    QList<ShowTab> &m_tabs;
    QHash<QString, qsizetype> m_index;
    QList<QSet<QString>> m_selected;
};

// Places one location that exists; false when it needs a tab past the limit.
bool place(TabPlanner &planner, ShowKind kind, const QString &path, EntryKind entry)
{
    const std::optional<QString> parent = Core::UrlPath::parentFolder(path);
    // A folder opens itself; so does "/", which has no folder to be selected in.
    const bool opens = kind == ShowKind::Open || kind == ShowKind::Folders;
    const bool itself = (opens && entry == EntryKind::Folder) || !parent;
    const QString &folder = itself ? path : *parent;
    if (planner.isFull() && !planner.has(folder))
        return false;
    planner.add(folder, itself ? std::nullopt : std::optional(path));
    return true;
}

ShowPlan::Refusal refusalOf(ShowKind kind, const ShowPlan &plan)
{
    if (kind != ShowKind::Open && !plan.notLocal.isEmpty())
        return ShowPlan::Refusal::NotLocal;
    if (!plan.tabs.isEmpty())
        return ShowPlan::Refusal::None;
    if (!plan.notReachable.isEmpty())
        return ShowPlan::Refusal::NotReachable;
    if (kind != ShowKind::Open || !plan.missing.isEmpty())
        return ShowPlan::Refusal::Missing;
    return ShowPlan::Refusal::None;
}

} // namespace

ShowPlan planShowing(ShowKind kind, const QStringList &uris, const EntryKindOf &kindOf)
{
    ShowPlan plan;
    TabPlanner planner(plan.tabs);
    for (const QString &uri : uris) {
        const std::optional<QString> path = localPath(uri);
        if (!path) {
            plan.notLocal.append(uri);
            continue;
        }
        if (kind == ShowKind::ItemProperties && !plan.tabs.isEmpty())
            continue;
        if (!planner.mayTake(*path, Core::UrlPath::parentFolder(*path))) {
            plan.leftOut.append(*path);
            continue;
        }
        const EntryKind entry = kindOf(*path);
        if (entry == EntryKind::Missing)
            plan.missing.append(*path);
        else if (entry == EntryKind::NotReachable)
            plan.notReachable.append(*path);
        else if (!place(planner, kind, *path, entry))
            plan.leftOut.append(*path);
    }
    plan.refusal = refusalOf(kind, plan);
    if (plan.refusal == ShowPlan::Refusal::NotLocal)
        plan.tabs.clear();
    plan.showInfo = kind == ShowKind::ItemProperties && !plan.tabs.isEmpty();
    return plan;
}

QStringList unshownLines(const ShowPlan &plan)
{
    QStringList lines;
    const auto add = [&lines](const QString &why, const QStringList &locations) {
        for (const QString &location : locations)
            lines.append(why + location);
    };
    add(QStringLiteral("no such file or folder: "), plan.missing);
    add(QStringLiteral("did not answer in time: "), plan.notReachable);
    add(QStringLiteral("not a local file: "), plan.notLocal);
    add(QStringLiteral("not shown, as one request opens at most %1 tabs: ").arg(showTabsLimit),
        plan.leftOut);
    return lines;
}

QString unshownNotice(const ShowPlan &plan)
{
    QStringList notes;
    if (!plan.missing.isEmpty())
        notes.append(
            Core::localizedCount(QStringLiteral("見つからない {0} 項目は表示しませんでした。"),
                                 QStringLiteral("{0} item was not found."),
                                 QStringLiteral("{0} items were not found."), plan.missing.size()));
    if (!plan.notReachable.isEmpty())
        notes.append(Core::localizedCount(
            QStringLiteral("時間内に応答しなかった {0} 項目は表示しませんでした。"),
            QStringLiteral("{0} item did not answer in time."),
            QStringLiteral("{0} items did not answer in time."), plan.notReachable.size()));
    if (!plan.notLocal.isEmpty())
        notes.append(Core::localizedCount(
            QStringLiteral("ローカルファイルではない {0} 項目は表示しませんでした。"),
            QStringLiteral("{0} item is not a local file."),
            QStringLiteral("{0} items are not local files."), plan.notLocal.size()));
    if (!plan.leftOut.isEmpty())
        notes.append(Core::localizedCount(
            QStringLiteral(
                "一度に開くタブは {1} 個までのため、残りの {0} 項目は表示しませんでした。"),
            QStringLiteral("{0} more item was not shown: one request opens at most {1} tabs."),
            QStringLiteral("{0} more items were not shown: one request opens at most {1} tabs."),
            plan.leftOut.size(), showTabsLimit));
    return notes.join(QLatin1Char(' '));
}

QStringList commandLineUris(const QStringList &arguments, const QString &workingFolder)
{
    // "file:…" or any "scheme://…"; a relative name holding a colon stays a name.
    static const QRegularExpression uriPattern(
        QStringLiteral("^(file:|[A-Za-z][A-Za-z0-9+.-]*://)"));
    QStringList uris;
    bool options = true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (options && argument == u"--") {
            options = false;
            continue;
        }
        if (options && argument == u"--lang") {
            ++i;
            continue;
        }
        if ((options && argument.startsWith(QLatin1Char('-'))) || argument.isEmpty())
            continue;
        if (uriPattern.match(argument).hasMatch()) {
            uris.append(argument);
            continue;
        }
        const QString path = argument.startsWith(QLatin1Char('/'))
                                 ? argument
                                 : workingFolder + QLatin1Char('/') + argument;
        uris.append(
            Core::UrlPath::toUrl(Core::UrlPath::standardized(path)).toString(QUrl::FullyEncoded));
    }
    return uris;
}

} // namespace App
