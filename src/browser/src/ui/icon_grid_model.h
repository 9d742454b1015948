#pragma once

#include "core/file_item.h"
#include "item_rows.h"

#include <QAbstractListModel>
#include <QCache>
#include <QIcon>
#include <QPixmap>

class QPainter;

namespace Core {
class FileIconCache;
class Thumbnailer;
} // namespace Core

namespace Browser {
class FileBrowserView;
}

namespace Browser::Ui {

// The displayed items of a browser as pictures, for the icon grid and the gallery: one
// row per item in display order, each with its thumbnail at a size, or the file's icon
// until the thumbnail is made or when none can be. Asking for a picture asks the
// thumbnailer; a row announces its change when its thumbnail arrives.
class ItemPicturesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    ItemPicturesModel(FileBrowserView &view, Core::Thumbnailer *thumbnailer,
                      Core::FileIconCache *icons, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const Core::FileItem &item(int row) const { return m_rows.at(row); }
    int rowOf(const QString &id) const { return m_rows.rowOf(id); }

    // The item's picture for a frame of `size` points.
    QPixmap picture(const Core::FileItem &item, int size, qreal devicePixelRatio);
    // The same centred in a square, for views that line pictures up with text.
    QPixmap squarePicture(const Core::FileItem &item, int size, qreal devicePixelRatio);

Q_SIGNALS:
    // A thumbnail asked for through picture() is ready, also of an item not displayed
    // (a column of an enclosing folder shows those).
    void pictureArrived(const QString &path);

private:
    void refresh();
    void thumbnailFinished(const QString &key);
    QPixmap icon(const Core::FileItem &item, int size, qreal devicePixelRatio);

    FileBrowserView &m_view;
    Core::Thumbnailer *m_thumbnailer;
    Core::FileIconCache *m_icons;
    ItemRows m_rows;
    // Thumbnails turned into pixmaps once; the thumbnailer keeps the images.
    QCache<QString, QPixmap> m_pixmaps;
};

// Draws a picture as large as fits into `frame`, centred, with its proportions kept.
void drawFitted(QPainter &painter, const QPixmap &pixmap, const QRect &frame);

} // namespace Browser::Ui
