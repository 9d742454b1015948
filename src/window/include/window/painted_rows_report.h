#pragma once

class QApplication;

namespace Window {

// Start-up as a benchmark observes it from outside. With VELMORA_REPORT_PAINTED_ROWS=N
// in the environment, the program watches the paints of its file lists; once one that
// holds at least N rows has put every row wholly on screen there complete (something
// drawn in each shown column's cell, and in the name's cell both where its picture goes
// and after it, the model holding that picture), it prints one line, the
// monotonic clock in nanoseconds, its processor time in milliseconds and its peak memory
// in KiB, and ends at once. Without the variable nothing is installed.
void reportPaintedRowsWhenAsked(QApplication &app);

} // namespace Window
