/*
 * Draws the small terminal activity marks with QPainter and works out the opacities that animate
 * them. Each paint function saves and restores the painter, so the caller's pen, brush and hints
 * come back unchanged. The running ring, bell and check fit their shape into the largest square
 * centred in the given rectangle. The cross and plus work from the rectangle and a line width
 * instead. Time comes in as seconds and no state is kept, so any tick of the caller's timer can
 * redraw. The two opacity functions share one eased back-and-forth curve.
 */
#include "ui/activity_indicators.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace Window::Ui::ActivityIndicators {

namespace {

// Position in a back-and-forth animation of the given half period, eased in and out:
// 0 at the start, 1 after one half period, 0 again after the next.
double easedBackAndForth(double seconds, double halfPeriod)
{
    // Negative times count as 0, and fmod folds the time into one full period, giving a phase in
    // [0, 2); with halfPeriod 0.9 and 2.7 seconds, fmod(2.7, 1.8) = 0.9, so the phase is 1.
    const double phase = std::fmod(std::max(seconds, 0.0), 2 * halfPeriod) / halfPeriod;
    // Turns the phase into a triangle wave that rises and falls back: a phase of 1.5 gives 0.5.
    const double linear = phase <= 1 ? phase : 2 - phase;
    // Cosine easing keeps 0, 0.5 and 1 where they are but slows the motion near both ends.
    return (1 - std::cos(linear * std::numbers::pi)) / 2;
}

QColor withAlpha(QColor color, double alpha)
{
    // Scales the color's own alpha rather than replacing it, so an already translucent color stays
    // proportionally fainter.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

} // namespace

void paintRunningIndicator(QPainter &painter, const QRectF &square, const QColor &color,
                           double seconds)
{
    const double size = std::min(square.width(), square.height());
    const double line = 0.2 * size;
    // The pen is 20 % of the side, and the circle is inset by half of it so the stroke stays
    // inside the square; a 20-pixel square gives a 4-pixel pen on a 16-pixel circle.
    const QRectF circle = QRectF(square.center() - QPointF(size, size) / 2, QSizeF(size, size))
                              .adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The glow is a soft, wider ring under the track.
    painter.setPen(QPen(withAlpha(color, 0.18), line + 0.44 * size, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(circle);
    painter.setPen(QPen(withAlpha(color, 0.28), line, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(circle);
    // Fraction of a turn, one turn per 0.8 seconds: 0.2 seconds gives 0.25.
    const double turns = std::fmod(std::max(seconds, 0.0) / 0.8, 1.0);
    // Qt's angles run counter-clockwise in sixteenths of a degree from three o'clock.
    const int start = int((90 - turns * 360) * 16);
    painter.setPen(QPen(color, line, Qt::SolidLine, Qt::RoundCap));
    // The negative span draws clockwise, covering 72 % of the circle; at 0 seconds it starts at
    // twelve o'clock, and at 0.25 turns it starts at three o'clock.
    painter.drawArc(circle, start, int(-0.72 * 360 * 16));
    painter.restore();
}

double unreadPulseOpacity(double seconds, bool pulsing)
{
    if (!pulsing)
        return 1.0;
    // Maps the eased 0 to 1 onto an opacity of 1 down to 0.35.
    return 1.0 - 0.65 * easedBackAndForth(seconds, 0.9);
}

double runningTintOpacity(double seconds)
{
    // Maps the eased 0 to 1 onto an opacity of 0.12 up to 0.34.
    return 0.12 + 0.22 * easedBackAndForth(seconds, 1.1);
}

void paintBell(QPainter &painter, const QRectF &square, const QColor &color)
{
    const double s = std::min(square.width(), square.height());
    const QPointF o = square.center() - QPointF(s, s) / 2;
    // Maps fractions of the square to points, so the outline below is given in unit coordinates.
    auto at = [&](double x, double y) { return o + QPointF(x * s, y * s); };
    QPainterPath bell;
    bell.moveTo(at(0.5, 0.1));
    bell.cubicTo(at(0.26, 0.1), at(0.22, 0.32), at(0.22, 0.5));
    bell.lineTo(at(0.22, 0.64));
    bell.lineTo(at(0.1, 0.78));
    bell.lineTo(at(0.9, 0.78));
    bell.lineTo(at(0.78, 0.64));
    bell.lineTo(at(0.78, 0.5));
    bell.cubicTo(at(0.78, 0.32), at(0.74, 0.1), at(0.5, 0.1));
    bell.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(bell);
    // The clapper sits just under the bell's rim, which lies at 0.78.
    painter.drawEllipse(QRectF(at(0.4, 0.8), QSizeF(0.2 * s, 0.16 * s)));
    // The badge dot at the top right.
    painter.drawEllipse(QRectF(at(0.68, 0.0), QSizeF(0.3 * s, 0.3 * s)));
    painter.restore();
}

void paintCheckCircle(QPainter &painter, const QRectF &square, const QColor &color)
{
    const double s = std::min(square.width(), square.height());
    const QRectF circle(square.center() - QPointF(s, s) / 2, QSizeF(s, s));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(circle);
    QPainterPath check;
    // The check's three points are fractions of the circle's side, so it scales with the circle.
    check.moveTo(circle.topLeft() + QPointF(0.28 * s, 0.52 * s));
    check.lineTo(circle.topLeft() + QPointF(0.44 * s, 0.68 * s));
    check.lineTo(circle.topLeft() + QPointF(0.72 * s, 0.34 * s));
    painter.setPen(QPen(Qt::white, 0.12 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(check);
    painter.restore();
}

void paintCross(QPainter &painter, const QRectF &square, const QColor &color, double lineWidth)
{
    // Insets by one line width on each side so the round caps stay inside the rectangle.
    const QRectF r = square.adjusted(lineWidth, lineWidth, -lineWidth, -lineWidth);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(r.topLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomLeft());
    painter.restore();
}

void paintPlus(QPainter &painter, const QRectF &square, const QColor &color, double lineWidth)
{
    const QPointF c = square.center();
    // Arm length leaves a line width of margin: a 16-pixel square with a 2-pixel line gives arms
    // reaching 6 pixels from the centre.
    const double half = std::min(square.width(), square.height()) / 2 - lineWidth;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(c - QPointF(half, 0), c + QPointF(half, 0));
    painter.drawLine(c - QPointF(0, half), c + QPointF(0, half));
    painter.restore();
}

} // namespace Window::Ui::ActivityIndicators
