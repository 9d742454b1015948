#pragma once

#include "core/file_operation_queue.h"

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace Window::Ui {

// The row under the browser that shows how far the window's running file operation
// has come, once it has run for half a second, with a button that cancels it; after a
// batch that failed, what failed and why, until the user closes it. The queue decides;
// the row only shows it.
class OperationRow : public QWidget
{
    Q_OBJECT
public:
    OperationRow(Core::FileOperationQueue &queue,
                 std::function<Core::FileOperationQueue::Clock::time_point()> clock,
                 QWidget *parent = nullptr);

private:
    void refresh();
    void showFailures();

    Core::FileOperationQueue &m_queue;
    std::function<Core::FileOperationQueue::Clock::time_point()> m_clock;
    QLabel *m_text;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    QTimer *m_ticker;
};

} // namespace Window::Ui
