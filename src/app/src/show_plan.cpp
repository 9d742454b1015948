#include "app/show_plan.h"

#include "core/url_path.h"

#include <QRegularExpression>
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

// The plan's tab for a folder, made at the end when there is none yet.
ShowTab &tabFor(QList<ShowTab> &tabs, const QString &folder)
{
    for (ShowTab &tab : tabs) {
        if (tab.folder == folder)
            return tab;
    }
    tabs.append({folder, {}});
    return tabs.last();
}

void place(QList<ShowTab> &tabs, ShowKind kind, const QString &path, EntryKind entry)
{
    const std::optional<QString> parent = Core::UrlPath::parentFolder(path);
    // A folder opens itself; so does "/", which has no folder to be selected in.
    const bool opens = kind == ShowKind::Open || kind == ShowKind::Folders;
    if ((opens && entry == EntryKind::Folder) || !parent) {
        tabFor(tabs, path);
        return;
    }
    QStringList &selection = tabFor(tabs, *parent).selection;
    if (!selection.contains(path))
        selection.append(path);
}

} // namespace

ShowPlan planShowing(ShowKind kind, const QStringList &uris, const EntryKindOf &kindOf)
{
    ShowPlan plan;
    for (const QString &uri : uris) {
        const std::optional<QString> path = localPath(uri);
        if (!path) {
            plan.notLocal.append(uri);
            continue;
        }
        const EntryKind entry = kindOf(*path);
        if (entry == EntryKind::Missing) {
            plan.missing.append(*path);
            continue;
        }
        if (kind == ShowKind::ItemProperties && !plan.tabs.isEmpty())
            continue;
        place(plan.tabs, kind, *path, entry);
    }
    if (kind != ShowKind::Open && !plan.notLocal.isEmpty()) {
        plan.tabs.clear();
        plan.refusal = ShowPlan::Refusal::NotLocal;
    } else if (plan.tabs.isEmpty() && (kind != ShowKind::Open || !plan.missing.isEmpty())) {
        plan.refusal = ShowPlan::Refusal::Missing;
    }
    plan.showInfo = kind == ShowKind::ItemProperties && !plan.tabs.isEmpty();
    return plan;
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
