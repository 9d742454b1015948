#pragma once

#include "browser/file_browser_view.h"

#include <QWidget>

class QLabel;

namespace Browser::Ui {

class FileListTable;
class FollowTerminalButton;
class PathBar;
class PathSegmentRow;

// The browser of one tab on screen: the location row (breadcrumb and the button that
// follows the terminal), the list table, the path bar and the status bar (each shown
// while its setting is on), with the browser's confirmations and alerts, over the tab's
// FileBrowserView, which it owns. It tells the browser when it comes on screen and which window
// holds it, owns the clipboard side of the file commands and reports where the keyboard focus is.
class BrowserWidget : public QWidget
{
    Q_OBJECT
public:
    BrowserWidget(BrowserContext context, BrowserServices services, QWidget *parent = nullptr);
    ~BrowserWidget() override;

    FileBrowserView &view() { return *m_view; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildLayout();
    void connectView();
    void refreshLocation();
    void refreshStatus();
    void refreshBars();
    void refreshFollowButton();
    QWidget *locationRow();
    CommandFocus commandFocus() const;

    FileBrowserView *m_view;
    PathSegmentRow *m_location = nullptr;
    FileListTable *m_table = nullptr;
    QWidget *m_locationScroll = nullptr;
    FollowTerminalButton *m_follow = nullptr;
    QWidget *m_pathBarDivider = nullptr;
    PathBar *m_pathBar = nullptr;
    QWidget *m_statusDivider = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace Browser::Ui
