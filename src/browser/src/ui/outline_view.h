#pragma once

#include "file_list_table.h"

#include <QStyledItemDelegate>

namespace Browser::Ui {

class FileDragHandle;
class FileTableModel;
class OutlineNameDelegate;

// The list view mode as an outline: the list table whose name cells start with the
// row's indentation and, on folders, a disclosure chevron that opens and closes the
// folder in place. Rows drag out as files through the drag handle, which selects an
// unselected row on a plain press. The outline itself (open folders, rows, depths)
// is the browser's; this view only draws it and forwards clicks.
class OutlineView : public FileListTable
{
    Q_OBJECT
public:
    // Indentation per level and the width of the chevron's box, in pixels.
    static constexpr int indentPerLevel = 14;
    static constexpr int disclosureWidth = 12;

    explicit OutlineView(FileBrowserView &view, QWidget *parent = nullptr);

    // The chevron's box of a row's name cell, in viewport coordinates.
    QRect disclosureRect(int row) const;
    FileDragHandle &dragHandle() { return *m_dragHandle; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    // The field starts after the row's indentation, chevron and icon.
    QRect nameEditRect(const QModelIndex &index) const override;

private:
    FileBrowserView &m_view;
    FileTableModel *m_model;
    OutlineNameDelegate *m_delegate;
    FileDragHandle *m_dragHandle;
};

// Paints the name cell of the outline: indentation, chevron or blank, then the icon
// and name as usual.
class OutlineNameDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    OutlineNameDelegate(FileBrowserView &view, FileTableModel &model, QObject *parent);

    // How far the icon and name move right for a row.
    int leadingWidth(int row) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    FileBrowserView &m_view;
    FileTableModel &m_model;
};

} // namespace Browser::Ui
