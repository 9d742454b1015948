#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <QStyledItemDelegate>

namespace Palette {
class PaletteModel;
}

namespace Palette::Ui {

// The font at a size in points, for the palette's few text sizes.
QFont sizedFont(QFont font, qreal points, QFont::Weight weight = QFont::Normal);

// The palette model's results as rows of a list view: title, subtitle and symbol.
class PaletteListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role
    {
        SubtitleRole = Qt::UserRole + 1,
        SymbolRole,
        SelectedRole
    };

    explicit PaletteListModel(PaletteModel &model, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    PaletteModel &m_model;
};

// Draws one entry: its symbol, its title and its subtitle below, on a rounded accent
// fill with white text when it is the selected one.
class PaletteRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QColor accent;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace Palette::Ui
