#include "ui/symbol_icons.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

namespace Window::Ui {

namespace {

// A disabled control shows its symbol faintly.
constexpr double disabledOpacity = 0.35;

QString symbolFile(const QString &name)
{
    return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
}

bool isSymbolName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/'));
}

// The largest rectangle of the drawing's proportions that fits in `box`, centred.
QRectF fitted(const QSizeF &natural, const QRectF &box)
{
    const QSizeF size = natural.scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

QPixmap drawSymbol(const QString &name, const QColor &color, QSize pixels, qreal ratio,
                   double opacity)
{
    if (!isSymbolName(name) || pixels.isEmpty())
        return {};
    QSvgRenderer renderer(symbolFile(name));
    if (!renderer.isValid() || renderer.defaultSize().isEmpty())
        return {};
    QPixmap pixmap(pixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    renderer.render(&painter, fitted(renderer.defaultSize(), QRectF(QPointF(), QSizeF(pixels))));
    // The drawing's shape, filled with the one colour.
    painter.setOpacity(1.0);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// Asked for a pixmap, QIcon hands its engine the size in device pixels.
class SymbolIconEngine : public QIconEngine
{
public:
    SymbolIconEngine(QString name, QColor color) : m_name(std::move(name)), m_color(color) {}

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        return drawSymbol(m_name, m_color, size, 1.0, opacityFor(mode));
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        return drawSymbol(m_name, m_color, size, scale, opacityFor(mode));
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(
            rect, drawSymbol(m_name, m_color, rect.size() * ratio, ratio, opacityFor(mode)));
    }
    QIconEngine *clone() const override { return new SymbolIconEngine(m_name, m_color); }
    QString key() const override { return QStringLiteral("velmora-symbol"); }
    bool isNull() override { return !isSymbolName(m_name) || !QFile::exists(symbolFile(m_name)); }

private:
    static double opacityFor(QIcon::Mode mode)
    {
        return mode == QIcon::Disabled ? disabledOpacity : 1.0;
    }

    QString m_name;
    QColor m_color;
};

} // namespace

QPixmap symbolPixmap(const QString &name, const QColor &color, QSize size, qreal devicePixelRatio)
{
    return drawSymbol(name, color, size * devicePixelRatio, devicePixelRatio, 1.0);
}

QIcon symbolIcon(const QString &name, const QColor &color)
{
    if (!isSymbolName(name) || !QFile::exists(symbolFile(name)))
        return {};
    return QIcon(new SymbolIconEngine(name, color));
}

} // namespace Window::Ui
