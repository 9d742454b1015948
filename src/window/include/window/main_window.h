#pragma once

#include <QMainWindow>

namespace Window::Ui {

// One browser window: the sidebar column beside the detail column, which holds the
// browser and the terminal pane.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
};

} // namespace Window::Ui
