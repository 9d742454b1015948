#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The small animated marks of terminal activity: a spinning ring where a program runs,
// a bell that fades in and out while the terminal waits for the user, a tint that
// breathes over an inactive running tab, and a check mark once a program finished.
// Each is drawn for a time in seconds since it came on screen, so one timer of the
// view that shows them drives them all.
namespace Window::Ui::ActivityIndicators {

// A ring in a size-by-size square: a still glow and track, and an arc of 72 % of the
// circle turning clockwise once every 0.8 seconds.
void paintRunningIndicator(QPainter &painter, const QRectF &square, const QColor &color,
                           double seconds);
// The waiting bell's opacity: from 1 down to 0.35 and back, 0.9 seconds each way; a
// steady 1 when the pulse is off.
double unreadPulseOpacity(double seconds, bool pulsing);
// The running tint's opacity over an inactive tab: between 0.12 and 0.34, 1.1 seconds
// each way, starting at 0.12.
double runningTintOpacity(double seconds);

void paintBell(QPainter &painter, const QRectF &square, const QColor &color);
void paintCheckCircle(QPainter &painter, const QRectF &square, const QColor &color);
void paintCross(QPainter &painter, const QRectF &square, const QColor &color, double lineWidth);
void paintPlus(QPainter &painter, const QRectF &square, const QColor &color, double lineWidth);

// How often a view redraws while something of its own moves.
inline constexpr int frameIntervalMs = 33;

} // namespace Window::Ui::ActivityIndicators
