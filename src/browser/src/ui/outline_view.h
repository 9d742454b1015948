#pragma once

#include "file_list_table.h"
#include "name_badges.h"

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
    // Where a row's tag dots and Git mark lie, in viewport coordinates.
    NameBadges::Layout badgeLayout(int row) const;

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

// Paints the name cell of the outline: indentation, chevron or blank, the icon and name
// as usual, then the tag dots and the Git mark right after the name, and after them a
// search result's folder in the secondary colour; the Git mark explains itself as a
// tooltip.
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
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where the marks of the cell `option.rect` lie.
    NameBadges::Layout badgeLayout(const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const;

private:
    // Where the name as drawn ends.
    int nameEnd(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintFolder(QPainter &painter, const QStyleOptionViewItem &option,
                     const QModelIndex &index, const NameBadges &badges) const;
    // The cell without the indentation and without the room the marks take.
    QStyleOptionViewItem nameOption(const QStyleOptionViewItem &option, const QModelIndex &index,
                                    const NameBadges &badges) const;

    FileBrowserView &m_view;
    FileTableModel &m_model;
};

} // namespace Browser::Ui
