#include "ui/symbol_icons.h"

#include "core/opening.h"

#include <QIconEngine>
#include <QPainter>

namespace Window::Ui {

namespace {

// A disabled control shows its symbol faintly.
constexpr double disabledOpacity = 0.35;

// The symbol centred in a pixmap of `pixels` that carries the device pixel ratio. The
// colour's alpha scales the drawing's coverage, so the opacity rides on it.
QPixmap drawSymbol(const QString &name, QColor color, QSize pixels, qreal ratio, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    const QImage symbol = Core::symbolImage(name, color, pixels);
    if (symbol.isNull())
        return {};
    QPixmap pixmap(pixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.drawImage(
        QPoint((pixels.width() - symbol.width()) / 2, (pixels.height() - symbol.height()) / 2),
        symbol);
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
    bool isNull() override { return !Core::hasSymbol(m_name); }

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
    if (!Core::hasSymbol(name))
        return {};
    return QIcon(new SymbolIconEngine(name, color));
}

} // namespace Window::Ui
