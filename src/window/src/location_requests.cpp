#include "location_requests.h"

#include "ui/content_view.h"
#include "window/ui/main_window.h"

#include <QTextStream>

namespace Window {

namespace {

// The locations of a refusal's message: a request may name thousands, and the message
// is a line for a person.
QString someOf(const QStringList &locations)
{
    constexpr qsizetype named = 10;
    QString text = locations.mid(0, named).join(QStringLiteral(", "));
    if (locations.size() > named)
        text += QStringLiteral(" and %1 more").arg(locations.size() - named);
    return text;
}

} // namespace

std::optional<Platform::ShowRefusal> refusalOf(const Platform::ShowRequest &request,
                                               const App::ShowPlan &plan)
{
    using Reason = Platform::ShowRefusal::Reason;
    if (request.kind == Platform::ShowRequest::Kind::Open)
        return std::nullopt;
    switch (plan.refusal) {
    case App::ShowPlan::Refusal::None:
        return std::nullopt;
    case App::ShowPlan::Refusal::NotLocal:
        return Platform::ShowRefusal{Reason::NotLocal,
                                     QStringLiteral("Not a local file: ") + someOf(plan.notLocal)};
    case App::ShowPlan::Refusal::Missing:
        return Platform::ShowRefusal{Reason::Missing, QStringLiteral("No such file or folder: ") +
                                                          someOf(plan.missing)};
    case App::ShowPlan::Refusal::NotReachable:
        return Platform::ShowRefusal{Reason::NotReachable,
                                     QStringLiteral("Did not answer in time: ") +
                                         someOf(plan.notReachable)};
    }
    return std::nullopt;
}

void reportUnshown(const QStringList &lines)
{
    QTextStream errors(stderr);
    for (const QString &line : lines)
        errors << "velmora: " << line << Qt::endl;
}

void showInWindow(Ui::MainWindow &window, const App::ShowPlan &plan)
{
    if (auto *content = qobject_cast<Ui::ContentView *>(window.content()))
        content->showTabs(plan.tabs, plan.showInfo, App::unshownNotice(plan));
    if (window.isMinimized())
        window.showNormal();
    window.raise();
    window.activateWindow();
}

} // namespace Window
