#pragma once

#include <QWidget>

namespace Window::Ui {

// The sidebar column of the window: it holds the sidebar's own view and gives the
// column its width.
class SidebarColumn : public QWidget
{
    Q_OBJECT
public:
    explicit SidebarColumn(QWidget *content, QWidget *parent = nullptr);

    QSize sizeHint() const override;
};

} // namespace Window::Ui
