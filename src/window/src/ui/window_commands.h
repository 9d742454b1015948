#pragma once

#include "window/app_services.h"

#include <QObject>

#include <functional>
#include <optional>

namespace Core {
struct Notification;
struct SmartFolder;
} // namespace Core

namespace Window::Ui {

class ContentView;

// The window-level commands one window carries out: it observes them on the command
// centre, keeps those meant for another window out, and hands each to the part of the
// content view that it concerns. Owned by that content view.
class WindowCommands : public QObject
{
    Q_OBJECT
public:
    WindowCommands(const AppServices &services, ContentView &view);

    void promptGoToFolder(const std::optional<QString> &missing = std::nullopt);
    // Shows the saved search's folder in the active tab, then hands the search to the
    // browser showing it.
    void runSmartFolder(const Core::SmartFolder &folder);
    // Lists the active tab's folder again, as if the folder watcher had reported it.
    void reloadFolder();

private:
    void observeCommands();
    void observeCommand(const QString &name, std::function<void(const Core::Notification &)> act);

    AppServices m_services;
    ContentView &m_view;
};

} // namespace Window::Ui
