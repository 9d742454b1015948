#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace Core {
struct Notification;
}

namespace Browser {

class FileBrowserView;
struct BrowserServices;

// The browser's end of the command bus: it observes on the application's centre the
// commands a browser serves, decides once whether a command is for this browser (the
// window the command is for, and the focus rule of App::commandReceiver) and then calls
// the browser. No handler looks at the window or the focus again. Owned by the browser.
class BrowserCommands : public QObject
{
    Q_OBJECT
public:
    BrowserCommands(FileBrowserView &view, const BrowserServices &services);

private:
    void observeEverywhere();
    void observeBound();
    // A command served only by the browser of the window it is for, and only while the
    // focus lets the browser take it.
    void bind(const QString &name, std::function<void()> act);
    bool isForThisWindow(const Core::Notification &notification) const;
    bool focusLetsBrowserAct(const QString &name) const;
    void runCustomAction(const Core::Notification &notification);
    void goBack(bool forward);

    FileBrowserView &m_view;
    const BrowserServices &m_services;
};

} // namespace Browser
