#pragma once

#include <QSplitter>

class QLabel;

namespace Window::Ui {

// Stands in for the window's content until the sidebar, browser and terminal pane are
// built into it: the sidebar column beside the detail column.
class PlaceholderContent : public QSplitter
{
    Q_OBJECT
public:
    explicit PlaceholderContent(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QLabel *m_detail = nullptr;
};

} // namespace Window::Ui
