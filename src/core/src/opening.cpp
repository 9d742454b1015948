#include "core/opening.h"

#include "core/url_path.h"

#include "platform/workspace.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace Core {
namespace {

// The box a symbol is shown in beside a line of text, in points.
constexpr QSize symbolBox(20, 15);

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

QImage symbolImage(const QString &name, const QColor &color, QSize box, SymbolWeight weight)
{
    if (!hasSymbol(name) || box.isEmpty())
        return {};
    QFile file(symbolPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSvgRenderer renderer(withWeight(file.readAll(), weight));
    if (!renderer.isValid() || renderer.defaultSize().isEmpty())
        return {};
    const QSizeF fitted = QSizeF(renderer.defaultSize()).scaled(QSizeF(box), Qt::KeepAspectRatio);
    const QSize size(std::max(1, int(std::lround(fitted.width()))),
                     std::max(1, int(std::lround(fitted.height()))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    // The drawing's shape, filled with the one colour; its alpha scales the coverage.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    return image;
}

std::optional<QImage> tintedSymbolImage(const QString &name, const QColor &color,
                                        SymbolWeight weight)
{
    QImage image = symbolImage(name, color, symbolBox, weight);
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace Core
