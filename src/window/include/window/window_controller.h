#pragma once

class QWidget;

namespace Window {

// The application-level commands a window's menu asks for: they concern more than
// the window itself. Each is given the window it was chosen in (none: the window in
// front), over which its dialogs open. The application's windows (AppWindows) carry them
// out; widget tests give a recorder.
class WindowController
{
public:
    virtual ~WindowController() = default;

    virtual void openSettings(QWidget *from) = 0;
    virtual void newWindow() = 0;
    virtual void closeWindow(QWidget *window) = 0;
    // A window is about to close: false keeps it open. Closing the last window quits,
    // which may need the user's word first.
    virtual bool mayCloseWindow(QWidget *window)
    {
        (void)window;
        return true;
    }
    virtual void quit(QWidget *from) = 0;
    virtual void restart(QWidget *from) = 0;
};

} // namespace Window
