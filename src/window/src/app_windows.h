#pragma once

#include "window/app_services.h"
#include "window/window_controller.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

namespace Platform {
class ProcessStarter;
} // namespace Platform

namespace Window {

namespace Ui {
class MainWindow;
class SettingsWindow;
} // namespace Ui

// The application's windows: opens and tracks the main windows and the one settings
// window, and carries out what a window's menu asks of the application (a new window,
// closing one, quitting and restarting, which may need the user's word first). Made and
// owned by the application, which hands it the services every window is made with.
class AppWindows : public QObject, public WindowController
{
    Q_OBJECT
public:
    struct Context
    {
        const AppServices &services;
        Platform::ProcessStarter &processStarter;
        // Told to stop as quitting begins: the windows' long work ends at its next entry.
        std::stop_source &quitStop;
        // Adds the pages that the application's parts contribute to the settings window.
        std::function<void(Ui::SettingsWindow &)> addSettingsPages;
    };

    explicit AppWindows(Context context, QObject *parent = nullptr);
    ~AppWindows() override;

    QList<Ui::MainWindow *> windows() const;
    Ui::MainWindow *openMainWindow();
    QWidget *settingsWindow() const { return m_settings; }
    // The window requests from the command line and other programs show in: the one
    // used last, else a new one.
    Ui::MainWindow &requestWindow();
    // Shows the folder in the active window, else in the window opened last.
    void revealFolder(const QString &folder);
    // Says `text` in the status bar of that window's browser, until its folder changes.
    void sayInStatusBar(const QString &text);
    // Deletes every window and the settings window; their models stop their work.
    void deleteWindows();
    // Quits without asking: background work is told to stop, the windows close.
    void quitNow();

    void openSettings(QWidget *from = nullptr) override;
    void newWindow() override;
    void closeWindow(QWidget *window) override;
    // Closing the last window asks as Quit does.
    bool mayCloseWindow(QWidget *window) override;
    // Asks first while programs run in the terminals.
    void quit(QWidget *from = nullptr) override;
    void restart(QWidget *from = nullptr) override;

private:
    // The active window, else the window opened last; none while no window is open.
    Ui::MainWindow *activeOrLastWindow() const;
    void windowShown();
    void windowClosed(std::optional<quint64> savedPlace);
    void placeSettingsWindow(QWidget *over);
    // The user's word to quit while programs run in the terminals; true when nothing
    // runs or the user is not to be asked.
    bool confirmQuit(QWidget *over);

    Context m_context;
    QList<QPointer<QObject>> m_windows;
    QPointer<QWidget> m_settings;
    bool m_quitting = false;
};

} // namespace Window
