/*
 * Shows a file operation queue's state in one row: progress while it runs, and a failure report
 * after a failed batch. `refresh` runs on every `changed` signal from the queue and, while the
 * queue is busy, every 100 ms from `m_ticker`. The ticker is what lets the row appear once enough
 * time has passed, even without a new change. A single button cancels the running batch or
 * dismisses the failures, depending on whether the queue is busy.
 */
#include "ui/operation_row.h"

#include "core/isolated_text.h"
#include "core/localized_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace Window::Ui {

namespace {

// How often a running operation's figures are read again.
constexpr int tickMilliseconds = 100;

} // namespace

// The clock is passed in rather than read here, and each `refresh` hands its time to
// `showsProgress`.
OperationRow::OperationRow(Core::FileOperationQueue &queue,
                           std::function<Core::FileOperationQueue::Clock::time_point()> clock,
                           QWidget *parent)
    : QWidget(parent), m_queue(queue), m_clock(std::move(clock)), m_text(new QLabel),
      m_bar(new QProgressBar), m_cancel(new QPushButton), m_ticker(new QTimer(this))
{
    setObjectName(QStringLiteral("operationRow"));
    m_text->setTextFormat(Qt::PlainText);
    // The bar runs from 0 to 1000, so a fraction of 0.425 shows as 425, a step of a tenth of a
    // percent.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setMaximumWidth(220);
    m_cancel->setObjectName(QStringLiteral("cancelOperation"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel);
    m_ticker->setInterval(tickMilliseconds);
    connect(m_ticker, &QTimer::timeout, this, &OperationRow::refresh);
    // The one button cancels the running batch, or puts away what the last one failed.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_queue.isBusy())
            m_queue.cancel();
        else
            m_queue.dismissFailures();
    });
    // Until the first change the row stays hidden.
    connect(&m_queue, &Core::FileOperationQueue::changed, this, &OperationRow::refresh);
    hide();
}

void OperationRow::refresh()
{
    // The ticker runs only while the queue is busy. `isActive` is checked so a running timer is
    // not restarted and its interval is not reset on every change.
    if (!m_queue.isBusy())
        m_ticker->stop();
    else if (!m_ticker->isActive())
        m_ticker->start();
    const bool shown = m_queue.showsProgress(m_clock());
    // Failures are shown only while no progress is shown, so a running batch's progress takes
    // precedence over the last batch's failures.
    if (!shown && !m_queue.failures().isEmpty())
        return showFailures();
    setVisible(shown);
    // Clears the failure tooltip that `showFailures` may have left.
    m_text->setToolTip({});
    if (!shown)
        return;
    // The bar may have been hidden by `showFailures`.
    m_bar->show();
    const Core::OperationProgress::Snapshot progress = m_queue.progress();
    // This assumes `runningKind` holds a value whenever `showsProgress` is true.
    m_text->setText(Core::FileOperationQueue::progressText(*m_queue.runningKind(), progress));
    m_bar->setValue(int(1000 * Core::FileOperationQueue::progressFraction(progress)));
    m_cancel->setText(Core::localizedText(QStringLiteral("キャンセル"), QStringLiteral("Cancel")));
    // Once a cancel has been asked for, the button stays disabled for the rest of that batch.
    m_cancel->setEnabled(!progress.cancelled);
}

// What failed and why stays until put away; the list of every item is its tooltip.
void OperationRow::showFailures()
{
    const Core::FailureReport &failures = m_queue.failures();
    m_text->setText(failures.summary);
    // The names are the user's files': text, never markup.
    m_text->setToolTip(Core::plainToolTip(failures.details));
    m_bar->hide();
    m_cancel->setText(Core::localizedText(QStringLiteral("閉じる"), QStringLiteral("Close")));
    // The button may still be disabled from a cancelled batch, and "Close" must always work.
    m_cancel->setEnabled(true);
    show();
}

} // namespace Window::Ui
