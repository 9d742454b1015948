#pragma once

#include "core/file_item.h"

#include <QAbstractListModel>
#include <QCache>
#include <QHash>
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

    const Core::FileItem &item(int row) const { return m_items.at(row); }
    int rowOf(const QString &id) const;

    // The item's picture for a frame of `size` points.
    QPixmap picture(const Core::FileItem &item, int size, qreal devicePixelRatio);
    // The same centred in a square, for views that line pictures up with text.
    QPixmap squarePicture(const Core::FileItem &item, int size, qreal devicePixelRatio);

private:
    void refresh();
    void thumbnailFinished(const QString &key);
    QPixmap icon(const Core::FileItem &item, int size, qreal devicePixelRatio);

    FileBrowserView &m_view;
    Core::Thumbnailer *m_thumbnailer;
    Core::FileIconCache *m_icons;
    QList<Core::FileItem> m_items;
    // id -> row, built on the first lookup: indexing a large folder takes long enough to
    // be felt, and a hidden view may never look up a row.
    mutable QHash<QString, int> m_rows;
    // Thumbnails turned into pixmaps once; the thumbnailer keeps the images.
    QCache<QString, QPixmap> m_pixmaps;
    QIcon m_folderIcon;
    QIcon m_fileIcon;
};

// The row of each item's identifier, for the models that show the displayed items.
QHash<QString, int> rowsById(const QList<Core::FileItem> &items);
// Whether two lists hold the same items in the same order, whatever their details: a
// model then keeps its rows and only tells that their data changed, so the view keeps
// its place, selection and open rename field.
bool sameRows(const QList<Core::FileItem> &a, const QList<Core::FileItem> &b);

// Draws a picture as large as fits into `frame`, centred, with its proportions kept.
void drawFitted(QPainter &painter, const QPixmap &pixmap, const QRect &frame);

} // namespace Browser::Ui
