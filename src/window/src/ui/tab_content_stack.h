#pragma once

#include "window/app_services.h"

#include <QHash>
#include <QPointer>
#include <QStackedWidget>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace App {
class BrowserTabsModel;
class MainWindowState;
struct BrowserTab;
struct ShowTab;
} // namespace App

namespace Core {
class DirectoryWatcher;
class FileOperationQueue;
struct RegisteredDirectory;
} // namespace Core

namespace Window::Ui {

class FolderLauncher;
class MissingFolderPage;

// What the active tab shows under the tab strip: its browser, the folder launcher when
// it has no folder, or the page of a folder that went missing. It makes the browser of
// the active tab as the tab or its root changes, and hands each new browser what its tab
// was opened to select. Owned by the window's content view.
class TabContentStack : public QStackedWidget
{
    Q_OBJECT
public:
    // The active tab's browser is made at once, as the first page, so that its folder is
    // read while the rest of the window is made. Every browser runs its file operations
    // on `operations`, the window's.
    TabContentStack(const AppServices &services, App::BrowserTabsModel &tabs,
                    App::MainWindowState &state, Core::FileOperationQueue &operations);

    // The page shown while the active tab has no folder; placed behind the browser.
    void addLauncher(FolderLauncher *launcher);
    // Shows what the active tab is to show now, making its browser when needed.
    void refresh();
    // Shows each folder in a tab, the one that shows it already or a new one (see
    // BrowserTabsModel::showFolders); each tab's browser selects its items once they are
    // listed, the first one's opens their Get Info sheet when `showInfo` is set, and the
    // last one's status bar says `notice`.
    void showTabs(const QList<App::ShowTab> &tabs, bool showInfo, const QString &notice);
    // Whether the page shown has what it shows first on the screen (pageSettled).
    bool settled() const { return m_settled; }

Q_SIGNALS:
    // The page shown has what it shows first on the screen: a browser its folder's first
    // rows, which come after the window's first paint; any other page at once.
    void pageSettled();

private:
    void showActive();
    void showActivePage();
    bool holdsFocus() const;
    void checkFolder(const QString &folder);
    void watchForReturn();
    std::optional<QString> activeFolder() const;
    std::optional<QString> refreshBrowser();
    void dropBrowser();
    MissingFolderPage *missingFolderPage();
    App::BrowserContext browserContext(const App::BrowserTab &tab,
                                       const Core::RegisteredDirectory &root);

    AppServices m_services;
    App::BrowserTabsModel &m_tabs;
    App::MainWindowState &m_state;
    Core::FileOperationQueue &m_operations;
    FolderLauncher *m_launcher = nullptr;
    // Made when a tab's folder is first found missing.
    MissingFolderPage *m_missingFolder = nullptr;
    QPointer<QWidget> m_browser;
    // Whether a folder is there is asked off the main thread, one folder at a time: a
    // hung network mount holds the thread that asks, never the window. Until the answer,
    // the tab shows its browser, which says it is loading.
    std::optional<QString> m_missing;  // the folder last found missing
    std::optional<QString> m_checking; // the folder whose answer is awaited
    // The closest folder above the missing one that is there, watched while the page
    // says the folder is gone.
    std::optional<QString> m_missingAbove;
    Core::DirectoryWatcher *m_returnWatcher = nullptr;
    bool m_checkAgain = false; // the active folder changed while waiting
    bool m_settled = false;
    std::optional<QUuid> m_browserTabId;
    std::optional<QUuid> m_browserRootId;
    // The root's path the browser was made for: a renamed root gets a fresh browser.
    QString m_browserRootPath;
    // What the tabs that showTabs showed are to select and say, by standardized folder,
    // until each tab's browser takes it.
    struct Reveal
    {
        QStringList paths;
        bool showInfo = false;
        QString notice;
    };
    QHash<QString, Reveal> m_reveals;
};

} // namespace Window::Ui
