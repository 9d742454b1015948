#pragma once

#include <QStyledItemDelegate>

namespace Core {
class FileIconCache;
}

namespace Sidebar {
class OutlineModel;
}

namespace Sidebar::Ui {

// Draws a row of the outline: a category's bold title and its icon (or an empty icon
// slot), a folder's title with its image, symbol or desktop icon, dimmed when its
// folder is missing.
class OutlineDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    OutlineDelegate(const OutlineModel &model, Core::FileIconCache *fileIcons,
                    QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QIcon iconFor(const QModelIndex &index, const QPalette &palette) const;

    const OutlineModel &m_model;
    Core::FileIconCache *m_fileIcons;
};

} // namespace Sidebar::Ui
