/*
 * Draws outline rows by filling the style option with each row's icon, font and colour, then
 * letting QStyledItemDelegate paint. The icon comes from the model's node: a category or folder is
 * turned into a RowIcon through categoryIcon or directoryIcon. That icon is drawn as a custom
 * image read at 32 px, a desktop file icon, or a tinted symbol. paint dims folders that are
 * missing, createEditor uses the same font, and sizeHint enforces a minimum height.
 */
#include "ui/outline_delegate.h"

#include "core/opening.h"
#include "sidebar/icon_folder.h"
#include "sidebar/outline_model.h"
#include "sidebar/sidebar_look.h"

#include <QApplication>
#include <QPainter>

namespace Sidebar::Ui {

namespace {

// The decoration size every row reserves, whether or not it has an icon.
constexpr QSize iconSlot(20, 16);
constexpr int categoryPointSize = 16;
constexpr int folderPointSize = 13;

// Pixel edge at which custom images are read, both when drawn and when checking that they load.
constexpr int customIconEdge = 32;

QColor inkColor(const SymbolIcon &symbol, const QPalette &palette)
{
    switch (symbol.ink) {
    case SymbolInk::Tint:
        // A Tint symbol uses its own tint, and falls back to the palette's highlight when it has
        // none.
        return symbol.tint ? tintColor(*symbol.tint) : palette.color(QPalette::Highlight);
    case SymbolInk::SecondaryLabel:
        return palette.color(QPalette::PlaceholderText);
    case SymbolInk::Accent:
        return palette.color(QPalette::Highlight);
    }
    // Reached only for an ink value not handled above; it gives an invalid colour.
    return {};
}

QIcon drawn(const RowIcon &icon, const QPalette &palette, const IconFolder &icons,
            Core::FileIconCache *fileIcons)
{
    // An image that fails to read becomes a pixmap made from a null QImage.
    if (const auto *image = std::get_if<CustomImageIcon>(&icon))
        return QIcon(
            QPixmap::fromImage(icons.readIcon(image->path, customIconEdge).value_or(QImage())));
    if (const auto *file = std::get_if<FileIcon>(&icon))
        // The outline's rows are registered folders.
        return fileIcons ? QIcon(fileIcons->pixmap(file->path, true, qApp->devicePixelRatio()))
                         : QIcon();
    if (const auto *symbol = std::get_if<SymbolIcon>(&icon)) {
        const auto image = Core::tintedSymbolImage(symbol->name, inkColor(*symbol, palette),
                                                   symbol->semibold ? Core::SymbolWeight::Semibold
                                                                    : Core::SymbolWeight::Regular);
        return image ? QIcon(QPixmap::fromImage(*image)) : QIcon();
    }
    return {};
}

} // namespace

OutlineDelegate::OutlineDelegate(const OutlineModel &model, Core::FileIconCache *fileIcons,
                                 QObject *parent)
    : QStyledItemDelegate(parent), m_model(model), m_fileIcons(fileIcons)
{
}

QIcon OutlineDelegate::iconFor(const QModelIndex &index, const QPalette &palette) const
{
    const auto node = m_model.node(index);
    if (!node)
        return {};
    const DirectoryStore &store = m_model.store();
    const IconFolder &icons = store.icons();
    // Lets categoryIcon and directoryIcon test whether a custom image actually reads, at the same
    // 32 px edge used for drawing.
    const auto imageLoads = [&icons](const QString &path) {
        return icons.readIcon(path, customIconEdge).has_value();
    };
    if (node->isCategory) {
        const auto category = m_model.category(node->id);
        return category
                   ? drawn(categoryIcon(*category, store.iconFilePath(category->customIconFile),
                                        imageLoads),
                           palette, icons, m_fileIcons)
                   : QIcon();
    }
    const auto directory = store.directory(node->id);
    return directory
               ? drawn(directoryIcon(*directory, store.iconFilePath(directory->customIconFile),
                                     imageLoads),
                       palette, icons, m_fileIcons)
               : QIcon();
}

void OutlineDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const bool category = index.data(OutlineModel::IsCategoryRole).toBool();
    // The decoration keeps its slot even without an icon, so titles stay in line; a
    // null icon leaves the slot empty.
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->icon = iconFor(index, option->palette);
    option->decorationSize = iconSlot;
    option->textElideMode = Qt::ElideMiddle;
    if (category) {
        option->font.setBold(true);
        option->font.setPointSize(categoryPointSize);
        // Category titles take the placeholder text colour.
        option->palette.setColor(QPalette::Text, option->palette.color(QPalette::PlaceholderText));
    } else {
        option->font.setPointSize(folderPointSize);
    }
}

void OutlineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    // Categories are never dimmed; a folder whose PathExistsRole is false is painted at 40%
    // opacity.
    const bool dimmed = !index.data(OutlineModel::IsCategoryRole).toBool() &&
                        !index.data(OutlineModel::PathExistsRole).toBool();
    // save and restore keep the opacity from leaking into the next row painted with this painter.
    painter->save();
    if (dimmed)
        painter->setOpacity(0.4);
    QStyledItemDelegate::paint(painter, option, index);
    painter->restore();
}

// The name is edited in the font it is drawn in, so that the title keeps its size and
// weight while it is typed.
QWidget *OutlineDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor) {
        QStyleOptionViewItem drawn = option;
        initStyleOption(&drawn, index);
        editor->setFont(drawn.font);
    }
    return editor;
}

QSize OutlineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Rows are at least 24 px high; for example, an 18 px hint becomes 24.
    size.setHeight(std::max(size.height(), 24));
    return size;
}

} // namespace Sidebar::Ui
