#include "location_requests.h"

#include "app/command_line.h"
#include "ui/content_view.h"
#include "window/location_checks.h"
#include "window/ui/main_window.h"

#include <QDir>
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

LocationRequests::LocationRequests(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
}

bool LocationRequests::handOver(const QStringList &arguments)
{
    Platform::AppInstance *instance = m_services.instance;
    if (!instance)
        return false;
    m_claim = instance->claim();
    if (m_claim != Platform::AppInstance::Claim::HeldElsewhere)
        return false;
    // The running instance checks the locations and says what it could not show: this
    // start asks no disk, which may not answer.
    const std::optional<QStringList> unshown = instance->handOver(
        {Platform::ShowRequest::Kind::Open, App::commandLineUris(arguments, QDir::currentPath())});
    if (!unshown)
        return false;
    reportUnshown(*unshown);
    return true;
}

void LocationRequests::serve(const QStringList &arguments)
{
    m_checks =
        new LocationChecks(m_services.fileSystem, locationCheckLimit, m_services.quitting, this);
    const QStringList uris = App::commandLineUris(arguments, QDir::currentPath());
    if (!uris.isEmpty())
        m_checks->plan({Platform::ShowRequest::Kind::Open, uris},
                       [this](const App::ShowPlan &plan) {
                           reportUnshown(App::unshownLines(plan));
                           if (!plan.tabs.isEmpty())
                               showInWindow(m_services.requestWindow(), plan);
                       });
    Platform::AppInstance *instance = m_services.instance;
    if (!instance)
        return;
    if (!m_claim)
        m_claim = instance->claim();
    if (m_claim == Platform::AppInstance::Claim::Claimed)
        instance->serve(
            [this](const Platform::ShowRequest &request, Platform::AppInstance::Reply reply) {
                showRequested(request, std::move(reply));
            });
}

// A request is answered once the disk has said what its locations are, or the time to
// say it is up; meanwhile the window and the requests after it are served. A later
// start is told what could not be shown, to print it.
void LocationRequests::showRequested(const Platform::ShowRequest &request,
                                     Platform::AppInstance::Reply reply)
{
    m_checks->plan(request, [this, request, reply = std::move(reply)](const App::ShowPlan &plan) {
        if (auto refusal = refusalOf(request, plan)) {
            reply({refusal, {}});
            return;
        }
        // A later start that names nothing brings the window forward.
        showInWindow(m_services.requestWindow(), plan);
        reply({std::nullopt, request.kind == Platform::ShowRequest::Kind::Open
                                 ? App::unshownLines(plan)
                                 : QStringList()});
    });
}

} // namespace Window
