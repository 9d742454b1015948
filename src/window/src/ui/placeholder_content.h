#pragma once

#include <QSplitter>

class QLabel;

namespace Window::Ui {

// Stands in for the window's content until the sidebar, browser and terminal pane are
// built into it: the sidebar column beside the detail column, one text per tab.
class WindowTabs;

class PlaceholderContent : public QSplitter
{
    Q_OBJECT
public:
    // The detail column names the active tab's folder.
    explicit PlaceholderContent(WindowTabs &tabs, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    WindowTabs &m_tabs;
    QLabel *m_detail = nullptr;
};

} // namespace Window::Ui
