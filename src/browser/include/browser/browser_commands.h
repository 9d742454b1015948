#pragma once

#include "core/file_item.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace Core {
struct Notification;
}

namespace Browser {

class FileBrowserView;
struct BrowserServices;

// The browser's commands and its end of the command bus: it observes on the
// application's centre the commands a browser serves, decides once whether a command is
// for this browser (the window the command is for, and the focus rule of
// App::commandReceiver) and then carries it out; no handler looks at the window or the
// focus again. The views call the same commands for their own keys and clicks. Owned by
// the browser.
class BrowserCommands : public QObject
{
    Q_OBJECT
public:
    BrowserCommands(FileBrowserView &view, const BrowserServices &services);

    // The selected paths, or the folder shown when nothing is selected (Copy Path and
    // Insert Path).
    QStringList commandPaths() const;
    QString copyPathsText() const;
    void insertPathsIntoTerminal();
    // Closes a visible preview, else previews the first selected item (nothing when
    // nothing is selected).
    void toggleQuickLook();
    // A plain folder is shown (in a new tab when asked), anything else opened.
    void open(const Core::FileItem &item, bool inNewTab);
    void goUp();
    // Rename opens the rename field on one selected item, the batch sheet on several.
    void renameCommand();
    // Delete Immediately asks first (BrowserSheets::pendingDelete); nothing selected beeps.
    void deletePermanentlyCommand();
    // Opens the information sheet on the first selected item or the folder shown.
    void showInfo();

private:
    void observeEverywhere();
    void observeBound();
    // A command served only by the browser of the window it is for, and only while the
    // focus lets the browser take it.
    void bind(const QString &name, std::function<void()> act);
    bool isForThisWindow(const Core::Notification &notification) const;
    bool focusLetsBrowserAct(const QString &name, const Core::Notification &notification) const;
    void runCustomAction(const Core::Notification &notification);
    void goBack(bool forward);
    void beep() const;

    FileBrowserView &m_view;
    const BrowserServices &m_services;
};

} // namespace Browser
