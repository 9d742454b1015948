/*
 * Turns a browser's displayed items into list rows and supplies each one's picture. ItemRows holds
 * the rows: when the browser's items change, refresh either keeps the rows and announces changed
 * details, or resets the model. picture() tries, in order, a pixmap already made, then an image
 * the thumbnailer holds, then asks the thumbnailer and shows the file's icon in the meantime. When
 * a thumbnail finishes, its cache key is turned back into a path, which is announced and, if
 * displayed, marks its row changed so the views repaint. The free function drawFitted scales a
 * pixmap into a frame with its proportions kept.
 */
#include "ui/icon_grid_model.h"

#include "browser/file_browser_view.h"
#include "core/opening.h"
#include "core/thumbnailer.h"
#include "ui/plain_text.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace Browser::Ui {

namespace {

// Pixmaps of thumbnails on screen, by their pixel bytes in kilobytes.
constexpr int pixmapCacheKilobytes = 96 * 1024;

QString pathOfKey(const QString &key)
{
    // The path is taken as everything before the second-to-last '|', so a '|' inside the path
    // stays in it. For example, "/a/b.png|123|64" gives "/a/b.png". A key with fewer than two
    // bars, or one starting with its last bar, gives an empty path.
    const qsizetype sizeBar = key.lastIndexOf(QLatin1Char('|'));
    const qsizetype timeBar = sizeBar > 0 ? key.lastIndexOf(QLatin1Char('|'), sizeBar - 1) : -1;
    return timeBar < 0 ? QString() : key.left(timeBar);
}

} // namespace

ItemPicturesModel::ItemPicturesModel(FileBrowserView &view, Core::Thumbnailer *thumbnailer,
                                     Core::FileIconCache *icons, QObject *parent)
    : QAbstractListModel(parent), m_view(view), m_thumbnailer(thumbnailer), m_icons(icons),
      m_rows(this, view.runInBackground()), m_pixmaps(pixmapCacheKilobytes)
{
    // The connection is made before the first refresh, so no change is missed.
    connect(&view, &FileBrowserView::itemsChanged, this, &ItemPicturesModel::refresh);
    if (m_thumbnailer)
        connect(m_thumbnailer, &Core::Thumbnailer::thumbnailFinished, this,
                &ItemPicturesModel::thumbnailFinished);
    refresh();
}

void ItemPicturesModel::refresh()
{
    const QList<Core::FileItem> &items = m_view.displayedItems();
    // When ItemRows accepts the new list in place, every row is announced changed and the view
    // keeps its scroll and layout. Otherwise the model is reset.
    if (m_rows.takeDetails(items, m_view.keepsRowsOf(m_rows.items()))) {
        Q_EMIT dataChanged(index(0), index(m_rows.count() - 1));
        return;
    }
    beginResetModel();
    m_rows.reset(items);
    endResetModel();
}

int ItemPicturesModel::rowCount(const QModelIndex &parent) const
{
    // The model is a flat list, so no row has children.
    return parent.isValid() ? 0 : m_rows.count();
}

QVariant ItemPicturesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.count())
        return {};
    // No DecorationRole is served here. Views get pictures through picture(), and a DecorationRole
    // change only prompts them to repaint.
    if (role == Qt::DisplayRole)
        return Core::shownName(m_rows.at(index.row()).name());
    if (role == Qt::ToolTipRole)
        return plainToolTip(Core::shownName(m_rows.at(index.row()).name()));
    return {};
}

Qt::ItemFlags ItemPicturesModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

QPixmap ItemPicturesModel::picture(const Core::FileItem &item, int size, qreal devicePixelRatio)
{
    // A thumbnail is keyed by the modification time: none is asked for before it is read.
    if (!m_thumbnailer || item.isDirectory() || !item.statusKnown())
        return icon(item, size, devicePixelRatio);
    // The key holds the path, modification time and size, so a modified file or a different size
    // gets a thumbnail of its own.
    const QString key = Core::Thumbnailer::cacheKey(item.path(), item.modifiedForSort(), size);
    if (const QPixmap *kept = m_pixmaps.object(key))
        return *kept;
    if (const auto image = m_thumbnailer->image(key)) {
        // The pixmap is copied before insert because QCache may delete an object whose cost
        // exceeds the cache at once. The cost is in kilobytes, at least 1; for example, a 64×64
        // ARGB image of 16384 bytes costs 16 out of 98304.
        auto *pixmap = new QPixmap(QPixmap::fromImage(*image));
        const QPixmap shown = *pixmap;
        m_pixmaps.insert(key, pixmap, std::max<int>(1, int(image->sizeInBytes() / 1024)));
        return shown;
    }
    // Once the thumbnailer reports a failure for a key, it is never asked again, and the icon
    // stays.
    if (!m_thumbnailer->hasFailed(key))
        m_thumbnailer->request(key, item.path(), size);
    return icon(item, size, devicePixelRatio);
}

QPixmap ItemPicturesModel::squarePicture(const Core::FileItem &item, int size,
                                         qreal devicePixelRatio)
{
    const QPixmap shown = picture(item, size, devicePixelRatio);
    // The edge is in device pixels. For example, size 64 at ratio 1.5 gives 96.
    const int edge = qRound(size * devicePixelRatio);
    if (shown.width() == edge && shown.height() == edge)
        return shown;
    // A picture of another shape is fitted into a transparent square of that edge.
    QPixmap square(edge, edge);
    square.setDevicePixelRatio(devicePixelRatio);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    drawFitted(painter, shown, QRect(0, 0, size, size));
    return square;
}

QPixmap ItemPicturesModel::icon(const Core::FileItem &item, int size, qreal devicePixelRatio)
{
    const QIcon icon =
        m_icons ? m_icons->icon(item.path(), item.isDirectory()) : standardItemIcon(item);
    return icon.pixmap(QSize(size, size), devicePixelRatio);
}

void drawFitted(QPainter &painter, const QPixmap &pixmap, const QRect &frame)
{
    // The pixmap is scaled to the largest size that fits. For example, 200×100 in a 64×64 frame
    // becomes 64×32, centred with 16 points above and below.
    QSizeF shown = pixmap.deviceIndependentSize();
    shown.scale(frame.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), shown);
    target.moveCenter(QRectF(frame).center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

void ItemPicturesModel::thumbnailFinished(const QString &key)
{
    const QString path = pathOfKey(key);
    // The path is announced even when no row shows it.
    Q_EMIT pictureArrived(path);
    const int row = rowOf(path);
    if (row < 0)
        return;
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed, {Qt::DecorationRole});
}

} // namespace Browser::Ui
