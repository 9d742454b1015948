#include "ui/symbol_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace Window::Ui {

namespace {

// Every symbol is drawn in a 16-unit square.
using Drawing = std::function<void(QPainter &)>;

QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF &p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    return path;
}

Drawing drawingFor(const QString &name)
{
    if (name == QLatin1String("chevron.backward"))
        return [](QPainter &p) { p.drawPath(polyline({{10, 3}, {5, 8}, {10, 13}})); };
    if (name == QLatin1String("chevron.forward") || name == QLatin1String("chevron.right"))
        return [](QPainter &p) { p.drawPath(polyline({{6, 3}, {11, 8}, {6, 13}})); };
    if (name == QLatin1String("chevron.up"))
        return [](QPainter &p) { p.drawPath(polyline({{3, 10}, {8, 5}, {13, 10}})); };
    if (name == QLatin1String("chevron.down"))
        return [](QPainter &p) { p.drawPath(polyline({{3, 6}, {8, 11}, {13, 6}})); };
    if (name == QLatin1String("square.grid.2x2"))
        return [](QPainter &p) {
            for (QPointF o : {QPointF(2, 2), QPointF(9, 2), QPointF(2, 9), QPointF(9, 9)})
                p.drawRoundedRect(QRectF(o, QSizeF(5, 5)), 1, 1);
        };
    if (name == QLatin1String("list.bullet"))
        return [](QPainter &p) {
            for (double y : {3.5, 8.0, 12.5}) {
                p.drawPoint(QPointF(2.5, y));
                p.drawLine(QPointF(6, y), QPointF(14, y));
            }
        };
    if (name == QLatin1String("rectangle.split.3x1"))
        return [](QPainter &p) {
            p.drawRoundedRect(QRectF(1.5, 3, 13, 10), 1.5, 1.5);
            p.drawLine(QPointF(6, 3), QPointF(6, 13));
            p.drawLine(QPointF(10, 3), QPointF(10, 13));
        };
    if (name == QLatin1String("square.on.square"))
        return [](QPainter &p) {
            p.drawRoundedRect(QRectF(5, 5, 9, 9), 1.5, 1.5);
            p.drawPath(polyline({{3, 11}, {2, 11}, {2, 2}, {11, 2}, {11, 3}}));
        };
    if (name == QLatin1String("eye"))
        return [](QPainter &p) {
            QPainterPath eye;
            eye.moveTo(1, 8);
            eye.quadTo(8, 1, 15, 8);
            eye.quadTo(8, 15, 1, 8);
            p.drawPath(eye);
            p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
        };
    if (name == QLatin1String("arrow.up.forward.app"))
        return [](QPainter &p) {
            p.drawPath(polyline({{7, 2.5}, {2.5, 2.5}, {2.5, 13.5}, {13.5, 13.5}, {13.5, 9}}));
            p.drawLine(QPointF(7, 9), QPointF(13.5, 2.5));
            p.drawPath(polyline({{9, 2.5}, {13.5, 2.5}, {13.5, 7}}));
        };
    if (name == QLatin1String("eject.fill"))
        return [](QPainter &p) {
            p.setBrush(p.pen().color());
            p.drawPolygon(QPolygonF({{8, 3}, {14, 9}, {2, 9}}));
            p.drawRect(QRectF(2, 11, 12, 2));
        };
    if (name == QLatin1String("internaldrive") || name == QLatin1String("externaldrive"))
        return [name](QPainter &p) {
            p.drawRoundedRect(QRectF(1.5, 4.5, 13, 7), 2, 2);
            p.drawPoint(QPointF(11.5, 8));
            if (name == QLatin1String("externaldrive"))
                p.drawLine(QPointF(4, 8), QPointF(8, 8));
        };
    if (name == QLatin1String("network"))
        return [](QPainter &p) {
            p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
            p.drawEllipse(QPointF(8, 8), 2.8, 6.5);
            p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        };
    return {};
}

} // namespace

QIcon symbolIcon(const QString &name, const QColor &color, int size)
{
    const Drawing drawing = drawingFor(name);
    if (!drawing)
        return {};
    QIcon icon;
    for (const double scale : {1.0, 2.0}) {
        QPixmap pixmap(int(size * scale), int(size * scale));
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size * scale / 16.0, size * scale / 16.0);
        painter.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        drawing(painter);
        painter.end();
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
        QPixmap disabled(pixmap.size());
        disabled.fill(Qt::transparent);
        QPainter dim(&disabled);
        dim.setOpacity(0.35);
        dim.drawPixmap(0, 0, pixmap);
        dim.end();
        disabled.setDevicePixelRatio(scale);
        icon.addPixmap(disabled, QIcon::Disabled);
    }
    return icon;
}

} // namespace Window::Ui
