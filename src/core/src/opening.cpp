#include "core/opening.h"

#include "core/url_path.h"

#include "platform/workspace.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace Core {
namespace {

// Symbols are drawn on a 24-unit grid that stands for a 20-point symbol.
constexpr double pointsPerUnit = 20.0 / 24.0;
constexpr double boxWidth = 20.0;
constexpr double boxHeight = 15.0;

QString symbolPath(const QString &name)
{
    return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
}

QByteArray withWeight(QByteArray svg, SymbolWeight weight)
{
    const char *width = weight == SymbolWeight::Bold       ? "stroke-width=\"3\""
                        : weight == SymbolWeight::Semibold ? "stroke-width=\"2.5\""
                                                           : "stroke-width=\"2\"";
    return svg.replace("stroke-width=\"2\"", width);
}

} // namespace

std::optional<QUrl> obsidianURL(const QString &path)
{
    const QString clean = UrlPath::standardized(path);
    if (clean.isEmpty())
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("obsidian"));
    url.setHost(QStringLiteral("open"));
    // Encoded as a query value: only "/" and the unreserved characters stay as they are.
    url.setQuery(QStringLiteral("path=") + QString::fromLatin1(QUrl::toPercentEncoding(clean, "/")),
                 QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

bool openInObsidian(Platform::Workspace &workspace, const QString &path)
{
    const std::optional<QUrl> url = obsidianURL(path);
    return url && workspace.openUrl(*url);
}

QIcon FileIconCache::icon(const QString &path)
{
    if (const QIcon *cached = m_icons.object(path))
        return *cached;
    QIcon fetched = m_workspace.iconForPath(path);
    m_icons.insert(path, new QIcon(fetched));
    return fetched;
}

QPixmap FileIconCache::pixmap(const QString &path, qreal devicePixelRatio)
{
    QPixmap pixmap = icon(path).pixmap(QSize(16, 16), devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

bool hasSymbol(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && QFile::exists(symbolPath(name));
}

std::optional<QImage> tintedSymbolImage(const QString &name, const QColor &color,
                                        SymbolWeight weight)
{
    if (!hasSymbol(name))
        return std::nullopt;
    QFile file(symbolPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QSvgRenderer renderer(withWeight(file.readAll(), weight));
    if (!renderer.isValid())
        return std::nullopt;
    const QSizeF natural = QSizeF(renderer.defaultSize()) * pointsPerUnit;
    if (natural.isEmpty())
        return std::nullopt;
    const double scale = std::min(boxWidth / natural.width(), boxHeight / natural.height());
    const QSize size(int(std::lround(natural.width() * scale)),
                     int(std::lround(natural.height() * scale)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    // The drawing's shape, filled with the one colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    return image;
}

} // namespace Core
