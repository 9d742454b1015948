// The row that shows the window's running file operation.

#include "../src/ui/operation_row.h"

#include "testsupport/fake_clock.h"
#include "testsupport/test_main.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <cerrno>

using Kind = Core::FileOperationQueue::Kind;

class TestUiOperationRow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Hidden for a batch's first half second, then its figures and a Cancel that
    // reaches the batch; hidden again once the queue is idle.
    void showsALongBatchAndCancelsIt()
    {
        // The row's half-second delay is measured on this clock, so time passes only when the test
        // calls advance().
        TestSupport::FakeClock clock;
        // Holds the batch's work until the test calls it, so the queue stays busy while the row
        // and its Cancel button are checked.
        std::function<void()> finishWork;
        Core::FileOperationQueue queue(
            [&](const Core::WorkShare &, QObject *, std::function<void()> work,
                std::function<void()> done, std::function<void()>) {
                // Runs the work before done, so the cancel flag set by the button is already set
                // when the work reads it.
                finishWork = [work, done] {
                    work();
                    done();
                };
                return true;
            },
            [&] { return clock.now(); });
        QWidget window;
        // Built on the same clock as the queue, so the row's delay and the queue's timing agree.
        auto *row = new Window::Ui::OperationRow(
            queue, [&] { return clock.now(); }, &window);
        window.show();
        bool sawCancel = false;
        // The job only records whether cancellation had been asked for by the time it runs.
        queue.enqueue(
            {Kind::Copy,
             [&](Core::OperationProgress &progress) { sawCancel = progress.isCancelled(); },
             {},
             {}});
        // No time has passed since the enqueue, so the row is still inside its half second.
        QVERIFY(!row->isVisible());

        // Advancing exactly 500 ms reaches the threshold; VEL_TRY_VERIFY then waits for the row to
        // show.
        clock.advance(std::chrono::milliseconds(500));
        VEL_TRY_VERIFY(row->isVisible());
        QVERIFY(row->findChild<QLabel *>()->text().startsWith(QStringLiteral("Copying")));
        auto *cancel = row->findChild<QPushButton *>(QStringLiteral("cancelOperation"));
        // The click comes before finishWork, so the work has not run yet and will see
        // isCancelled() already true.
        cancel->click();
        VEL_TRY_COMPARE(row->findChild<QLabel *>()->text(), QStringLiteral("Stopping…"));
        QVERIFY(!cancel->isEnabled());

        // done ends the only batch, which leaves the queue idle and lets the row hide.
        finishWork();
        QVERIFY(sawCancel);
        VEL_TRY_VERIFY(!row->isVisible());
    }

    // After a batch that failed the row says what and why, lists every item in its
    // tooltip, and goes when closed.
    void saysWhatFailedUntilClosed()
    {
        TestSupport::FakeClock clock;
        // This runner calls work and done at once, inside the call, so each batch has finished by
        // the time enqueueBatch returns.
        Core::FileOperationQueue queue(
            [](const Core::WorkShare &, QObject *, std::function<void()> work,
               std::function<void()> done, std::function<void()>) {
                work();
                done();
                return true;
            },
            [&] { return clock.now(); });
        QWidget window;
        auto *row = new Window::Ui::OperationRow(
            queue, [&] { return clock.now(); }, &window);
        window.show();
        // Builds one failed item from a path and an errno code, with the system's text for that
        // code.
        const auto failed = [](const QString &path, int code) {
            return Core::ItemFailure{path, {Platform::systemErrorText(code), code}, {}};
        };
        Core::enqueueBatch<QString>(queue, Kind::Copy,
                                    [&](Core::OperationProgress &) {
                                        Core::BatchOutcome<QString> outcome;
                                        outcome.failures = {
                                            failed(QStringLiteral("/a/x.txt"), ENOSPC),
                                            failed(QStringLiteral("/a/y.txt"), EACCES)};
                                        return outcome;
                                    },
                                    {});
        // The clock is never advanced here, so a failed batch shows the row without the
        // half-second delay.
        VEL_TRY_VERIFY(row->isVisible());
        auto *text = row->findChild<QLabel *>();
        // Two failures give the count 2 in the message.
        QCOMPARE(text->text(), QStringLiteral("Could not copy 2 items."));
        // The tooltip has one line per failure, with only the quoted file name and the error text.
        QCOMPARE(text->toolTip(), QStringLiteral("“x.txt”: the disk is full\n"
                                                 "“y.txt”: you do not have permission"));
        QVERIFY(!row->findChild<QProgressBar *>()->isVisible());
        // After a failure the same button has the caption Close.
        auto *close = row->findChild<QPushButton *>(QStringLiteral("cancelOperation"));
        QCOMPARE(close->text(), QStringLiteral("Close"));
        close->click();
        VEL_TRY_VERIFY(!row->isVisible());
        // Closing the row also empties the failures the queue holds.
        QVERIFY(queue.failures().isEmpty());

        // A name that looks like markup is shown as it is written.
        Core::enqueueBatch<QString>(queue, Kind::Copy,
                                    [&](Core::OperationProgress &) {
                                        Core::BatchOutcome<QString> outcome;
                                        outcome.failures = {
                                            failed(QStringLiteral("/a/<i>z.txt"), ENOSPC)};
                                        return outcome;
                                    },
                                    {});
        VEL_TRY_VERIFY(row->isVisible());
        // The angle brackets come back as entities, so the tooltip shows the name as written
        // instead of reading it as markup.
        QVERIFY(text->toolTip().contains(QStringLiteral("&lt;i&gt;z.txt")));
    }
};

VEL_TEST_MAIN(TestUiOperationRow)
#include "test_ui_operation_row.moc"
