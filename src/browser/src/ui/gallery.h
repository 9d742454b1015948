#pragma once

#include "core/file_item.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace Browser {
class FileBrowserView;
}

namespace Browser::Ui {

class ItemPicturesModel;
class ItemPicturesView;
class RenameField;

// The large picture of the gallery's focused item with its name and a line of facts,
// or "No items" for an empty folder. It takes no clicks of its own.
class GalleryPreview : public QWidget
{
    Q_OBJECT
public:
    static constexpr int thumbnailSize = 512;

    GalleryPreview(FileBrowserView &view, ItemPicturesModel &pictures, QWidget *parent = nullptr);

    // The item shown large, none without items.
    const std::optional<Core::FileItem> &item() const { return m_item; }
    QString facts() const { return m_facts; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void showFacts();
    void showRenameField();
    QRect nameRect() const;

    FileBrowserView &m_view;
    ItemPicturesModel &m_pictures;
    std::optional<Core::FileItem> m_item;
    QString m_facts;
    QPointer<RenameField> m_renameField;
};

// The gallery view mode: the focused item large above a strip of 72-point thumbnails
// of every displayed item, which scrolls to the selection whenever it changes. Strip
// thumbnails take no drops of their own; files dropped anywhere on the gallery move
// into the folder shown.
class Gallery : public QWidget
{
    Q_OBJECT
public:
    static constexpr int stripHeight = 108;
    static constexpr int stripThumbnailSize = 72;

    Gallery(FileBrowserView &view, ItemPicturesModel &pictures, QWidget *parent = nullptr);

    GalleryPreview *preview() const { return m_preview; }
    ItemPicturesView *strip() const { return m_strip; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scrollToSelection();

    FileBrowserView &m_view;
    GalleryPreview *m_preview;
    ItemPicturesView *m_strip;
};

} // namespace Browser::Ui
