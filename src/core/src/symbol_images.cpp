#include "core/opening.h"

#include "core/work.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>
#include <QWaitCondition>

#include <algorithm>
#include <cmath>

namespace Core {
namespace {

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

// The symbol in the drawing's own colours, fitted into `box` with its proportions kept;
// null when the drawing cannot be read.
QImage drawShape(const QString &name, QSize box, SymbolWeight weight)
{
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
    return image;
}

// The shape filled with the one colour; its alpha scales the drawing's coverage.
QImage tinted(const QImage &shape, const QColor &color)
{
    QImage image = shape.copy();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

struct ShapeKey
{
    QString name;
    QSize box;
    SymbolWeight weight;

    bool operator==(const ShapeKey &) const = default;
};

size_t qHash(const ShapeKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.box.width(), key.box.height(), int(key.weight));
}

// The drawn shapes, shared by every thread. Each is drawn once, by the first thread that
// asks for it; a thread asking for one that another is drawing waits for it rather than
// drawing it again. Parsing and drawing a symbol costs far more than tinting a copy.
class ShapeCache
{
public:
    static ShapeCache &instance()
    {
        // Never destroyed: a worker may still be drawing when the program's statics go.
        static ShapeCache *const cache = new ShapeCache;
        return *cache;
    }

    QImage shape(const ShapeKey &key)
    {
        QMutexLocker lock(&m_mutex);
        for (;;) {
            const auto found = m_shapes.constFind(key);
            if (found == m_shapes.cend())
                return drawAndKeep(key, lock);
            if (found->has_value())
                return **found;
            m_drawn.wait(&m_mutex);
        }
    }

    // Draws the shape unless it is drawn or being drawn already.
    void prepare(const ShapeKey &key)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_shapes.contains(key))
            (void)drawAndKeep(key, lock);
    }

private:
    // The symbols come in a few dozen names at a few sizes each; a cache grown past this
    // is emptied of its drawn shapes rather than allowed to grow.
    static constexpr qsizetype limit = 1024;

    QImage drawAndKeep(const ShapeKey &key, QMutexLocker<QMutex> &lock)
    {
        if (m_shapes.size() >= limit)
            m_shapes.removeIf([](const auto &entry) { return entry.value().has_value(); });
        m_shapes.insert(key, std::nullopt);
        lock.unlock();
        QImage drawn = drawShape(key.name, key.box, key.weight);
        lock.relock();
        m_shapes.insert(key, drawn);
        m_drawn.wakeAll();
        return drawn;
    }

    QMutex m_mutex;
    QWaitCondition m_drawn;
    // Nothing while a thread draws the shape.
    QHash<ShapeKey, std::optional<QImage>> m_shapes;
};

} // namespace

bool hasSymbol(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && QFile::exists(symbolPath(name));
}

QImage symbolImage(const QString &name, const QColor &color, QSize box, SymbolWeight weight)
{
    if (!hasSymbol(name) || box.isEmpty())
        return {};
    const QImage shape = ShapeCache::instance().shape({name, box, weight});
    if (shape.isNull())
        return {};
    return tinted(shape, color);
}

std::optional<QImage> tintedSymbolImage(const QString &name, const QColor &color,
                                        SymbolWeight weight)
{
    QImage image = symbolImage(name, color, tintedSymbolBox, weight);
    if (image.isNull())
        return std::nullopt;
    return image;
}

void prepareSymbolImages(QList<SymbolRequest> requests)
{
    (void)Core::Work::shared().run(Core::WorkShare::cpu(), [requests = std::move(requests)] {
        for (const SymbolRequest &request : requests) {
            if (hasSymbol(request.name) && !request.box.isEmpty())
                ShapeCache::instance().prepare({request.name, request.box, request.weight});
        }
    });
}

} // namespace Core
