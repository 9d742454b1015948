#pragma once

#include "ui/icon_grid_items_view.h"

#include <QPointer>

namespace Browser::Ui {

class RenameField;

// The icon view mode: every displayed item as a 64-point thumbnail over its name (two
// lines at most) in cells of at least 108 points that share the width, 6 points apart,
// inset 12 points. A folder cell takes dropped files into the folder; the rest of the
// grid takes them into the folder shown. The rename field replaces the name of the
// item being renamed.
class IconGrid : public ItemPicturesView
{
    Q_OBJECT
public:
    static constexpr int minimumCellWidth = 108;
    static constexpr int cellHeight = 108;
    static constexpr int gap = 6;
    static constexpr int inset = 12;
    static constexpr int thumbnailSize = 64;

    IconGrid(FileBrowserView &view, ItemPicturesModel &pictures, QWidget *parent = nullptr);

    // The rectangle of an item's name inside its cell, where the rename field goes.
    static QRect nameRect(const QRect &cell);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void paintCell(QPainter &painter, const QRect &cell, const Core::FileItem &item, bool selected);
    void layoutColumns();
    void showRenameField();

    QPointer<RenameField> m_renameField;
    int m_cellWidth = minimumCellWidth;
};

} // namespace Browser::Ui
