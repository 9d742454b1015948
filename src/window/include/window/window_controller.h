#pragma once

class QWidget;

namespace Window {

// The application-level commands a window's menu asks for: they concern more than
// the window itself. Application implements it; widget tests give a recorder.
class WindowController
{
public:
    virtual ~WindowController() = default;

    virtual void openSettings() = 0;
    virtual void newWindow() = 0;
    virtual void closeWindow(QWidget *window) = 0;
    // A window is about to close: false keeps it open. Closing the last window quits,
    // which may need the user's word first.
    virtual bool mayCloseWindow(QWidget *window)
    {
        (void)window;
        return true;
    }
    virtual void quit() = 0;
    virtual void restart() = 0;
};

} // namespace Window
