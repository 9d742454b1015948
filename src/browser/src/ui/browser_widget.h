#pragma once

#include "browser/file_browser_view.h"
#include "core/view_mode.h"

#include <QHash>
#include <QStackedWidget>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace Browser::Ui {

class FollowTerminalButton;
class ItemPicturesModel;
class PathBar;
class BreadcrumbArea;

// The browser's content: one widget per view mode, of which the one for the browser's
// content mode is shown. A mode without a widget of its own shows the list mode's. Each
// widget is made when its mode is first shown, so the modes not in use cost nothing.
class ViewModeHost : public QStackedWidget
{
    Q_OBJECT
public:
    using QStackedWidget::QStackedWidget;
    using ViewMaker = std::function<QWidget *()>;

    void addView(Core::ViewMode mode, ViewMaker make);
    void showMode(Core::ViewMode mode);
    // Whether `widget` is the shown view or inside it (the file list, for the commands).
    bool holds(const QWidget *widget) const;

private:
    QWidget *view(Core::ViewMode mode);

    QHash<Core::ViewMode, ViewMaker> m_makers;
    QHash<Core::ViewMode, QWidget *> m_views;
};

// The browser of one tab on screen: the location row (breadcrumb, the button that
// follows the terminal and the search field), the content in the tab's view mode (list,
// icon grid, columns, gallery), the path bar and the status bar (each shown while its
// setting is on), with the browser's confirmations and alerts, over the tab's
// FileBrowserView, which it owns. It tells the browser when it comes on screen and which
// window holds it, owns the clipboard side of the file commands and reports where the
// keyboard focus is.
class BrowserWidget : public QWidget
{
    Q_OBJECT
public:
    BrowserWidget(BrowserContext context, BrowserServices services, QWidget *parent = nullptr);
    ~BrowserWidget() override;

    FileBrowserView &view() { return *m_view; }
    ViewModeHost &content() { return *m_content; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildLayout(const BrowserServices &services);
    QWidget *statusRow();
    void addModeViews(const BrowserServices &services);
    void connectView();
    void refreshLocation();
    void refreshStatus();
    void refreshBars();
    void refreshFollowButton();
    void addPanels(const BrowserServices &services);
    void refreshPanel();
    QWidget *locationRow();

    FileBrowserView *m_view;
    BreadcrumbArea *m_location = nullptr;
    ViewModeHost *m_content = nullptr;
    QHash<BrowserPanel, QWidget *> m_panels;
    FollowTerminalButton *m_follow = nullptr;
    QWidget *m_pathBarDivider = nullptr;
    PathBar *m_pathBar = nullptr;
    QWidget *m_statusDivider = nullptr;
    QWidget *m_statusRow = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_deleteOffer = nullptr;
    bool m_painted = false;
};

} // namespace Browser::Ui
