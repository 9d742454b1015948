/*
 * Presents the browser's displayed items as a five-column table model for the list view, reading
 * each cell from the shared item rows at the moment a view asks. A change of the listing either
 * announces every cell as changed or resets the model. A new Git status redraws only the name
 * column. A thumbnail arriving in the separate pictures model is mapped by item id onto this
 * model's row. Two static functions translate the header's sections and the browser's sort columns
 * in both directions.
 */
#include "ui/file_table_model.h"

#include "browser/file_browser_view.h"
#include "browser/folder_search.h"
#include "browser/git_status_model.h"
#include "browser/view_mode_rules.h"
#include "core/isolated_text.h"
#include "core/localized_text.h"
#include "ui/icon_grid_model.h"
#include "ui/name_badges.h"
#include "ui/plain_text.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyle>

namespace Browser::Ui {

// The rows are built with the browser's background runner, and the closing refresh fills them, so
// the model holds the current listing from the start.
FileTableModel::FileTableModel(FileBrowserView &view, QObject *parent)
    : QAbstractTableModel(parent), m_view(view), m_rows(this, view.runInBackground())
{
    connect(&view, &FileBrowserView::itemsChanged, this, &FileTableModel::refresh);
    connect(&view.gitStatus(), &GitStatusModel::statusChanged, this,
            &FileTableModel::gitStatusChanged);
    refresh();
}

void FileTableModel::refresh()
{
    const QList<Core::FileItem> &items = m_view.displayedItems();
    // When takeDetails reports that the same rows were kept, only their details changed, so every
    // cell is announced as changed and views keep their selection and scroll place. Any other
    // change resets the model, which makes attached views drop their indexes.
    if (m_rows.takeDetails(items, m_view.keepsRowsOf(m_rows.items()))) {
        Q_EMIT dataChanged(index(0, 0), index(m_rows.count() - 1, ColumnCount - 1));
        return;
    }
    beginResetModel();
    m_rows.reset(items);
    endResetModel();
}

// The Git marks are worked out as rows are drawn, so a new status only redraws names.
void FileTableModel::gitStatusChanged()
{
    // With no rows there is no range to announce, so nothing is emitted.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, Name), index(m_rows.count() - 1, Name), {BadgesRole});
}

// A row's picture is asked for at 32 points and drawn at 16, so it stays sharp on dense
// screens; a thumbnail that arrives redraws the row's name cell. Other changes of the
// pictures' rows reach this model through the listing itself.
void FileTableModel::setPictures(ItemPicturesModel *pictures)
{
    m_pictures = pictures;
    connect(pictures, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &first, const QModelIndex &last, const QList<int> &roles) {
                // Only picture changes matter here; changes to other roles of the pictures model
                // are ignored.
                if (!roles.contains(Qt::DecorationRole))
                    return;
                // The pictures model has its own row order, so each changed row is found here by
                // the item's id. An item not in this table gives -1 and is skipped.
                for (int row = first.row(); row <= last.row(); ++row) {
                    const int own = rowOf(m_pictures->item(row).id());
                    if (own >= 0)
                        Q_EMIT dataChanged(index(own, Name), index(own, Name),
                                           {Qt::DecorationRole});
                }
            });
}

int FileTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has children, and every row has ColumnCount columns.
    return parent.isValid() ? 0 : m_rows.count();
}

int FileTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

namespace {

QString cellText(const Core::FileItem &item, int column)
{
    switch (column) {
    case FileTableModel::Name:
        // A list of files from several folders names each by its path from the folder
        // searched.
        return item.name().contains(QLatin1Char('/')) ? Core::isolatedPath(item.name())
                                                      : Core::shownName(item.name());
    case FileTableModel::Modified:
        return item.modifiedText();
    case FileTableModel::Created:
        return item.createdText();
    case FileTableModel::Size:
        return itemSizeText(item);
    case FileTableModel::Kind:
        return item.kindText();
    default:
        return {};
    }
}

} // namespace

QVariant FileTableModel::data(const QModelIndex &index, int role) const
{
    // Indexes past the last row give an empty value rather than reading outside the rows.
    if (!index.isValid() || index.row() >= m_rows.count())
        return {};
    const Core::FileItem &file = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return cellText(file, index.column());
    case Qt::EditRole:
        // Editing starts from the item's raw name, not the shown form that the display role
        // returns.
        return index.column() == Name ? file.name() : cellText(file, index.column());
    case Qt::DecorationRole:
        if (index.column() != Name)
            return {};
        if (m_pictures)
            return QIcon(m_pictures->squarePicture(file, 32, qApp->devicePixelRatio()));
        // Without a pictures model, the name cell falls back to a standard icon for the item.
        return standardItemIcon(file);
    case Qt::TextAlignmentRole:
        // Sizes align right so their digits line up down the column.
        if (index.column() == Size)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // The other columns are dimmed with the placeholder colour, while the name keeps the
        // view's default text colour.
        if (index.column() != Name)
            return QApplication::palette().color(QPalette::PlaceholderText);
        return {};
    case Qt::ToolTipRole:
        if (index.column() != Name)
            return {};
        // During a search the tooltip shows the whole path, since results from several folders can
        // share a name.
        return plainToolTip(m_view.search().isActive() ? Core::isolatedPath(file.path())
                                                       : Core::isolatedText(file.name()));
    case FolderRole:
        // The folder caption exists only while a search is active, and it is written relative to
        // the folder shown.
        if (index.column() != Name || !m_view.search().isActive())
            return {};
        return Core::isolatedPath(resultFolderText(file.path(), m_view.currentFolder()));
    case BadgesRole:
        if (index.column() != Name)
            return {};
        // Badges are computed on every request from the current Git status, which is why a status
        // change only needs a redraw.
        return QVariant::fromValue(NameBadges::of(file, m_view.gitStatus()));
    default:
        return {};
    }
}

QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal header's titles are supplied here; every other role, and the vertical
    // header, come from the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Name:
        return Core::localizedText(QStringLiteral("名前"), QStringLiteral("Name"));
    case Modified:
        return Core::localizedText(QStringLiteral("変更日"), QStringLiteral("Date Modified"));
    case Created:
        return Core::localizedText(QStringLiteral("作成日"), QStringLiteral("Date Created"));
    case Size:
        return Core::localizedText(QStringLiteral("サイズ"), QStringLiteral("Size"));
    case Kind:
        return Core::localizedText(QStringLiteral("種類"), QStringLiteral("Kind"));
    default:
        return {};
    }
}

Qt::ItemFlags FileTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    // Only a folder's row accepts drops into it; a file's row does not.
    if (m_rows.at(index.row()).isDirectory())
        flags |= Qt::ItemIsDropEnabled;
    return flags;
}

Core::FileSortColumn FileTableModel::sortColumn(int section)
{
    switch (section) {
    case Modified:
        return Core::FileSortColumn::Modified;
    case Created:
        return Core::FileSortColumn::Created;
    case Size:
        return Core::FileSortColumn::Size;
    case Kind:
        return Core::FileSortColumn::Kind;
    default:
        // Unknown sections, and the name section itself, sort by name.
        return Core::FileSortColumn::Name;
    }
}

// The inverse of sortColumn: each sort column maps back to its section, and Name leaves the switch
// to reach the same fallback.
int FileTableModel::section(Core::FileSortColumn column)
{
    switch (column) {
    case Core::FileSortColumn::Modified:
        return Modified;
    case Core::FileSortColumn::Created:
        return Created;
    case Core::FileSortColumn::Size:
        return Size;
    case Core::FileSortColumn::Kind:
        return Kind;
    case Core::FileSortColumn::Name:
        break;
    }
    return Name;
}

} // namespace Browser::Ui
