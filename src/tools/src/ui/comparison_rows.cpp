/*
 * A two-column table model for folder comparison entries: the first column shows the relative path
 * with a status icon, and the second shows the status label aligned right. setEntries swaps the
 * whole list inside a model reset. The four status icons are drawn once in the constructor, so
 * data() only hands back cached icons.
 */
#include "ui/comparison_rows.h"

#include "core/isolated_text.h"
#include "core/opening.h"
#include "platform/path_codec.h"
#include "tools/comparison_model.h"

#include <QColor>
#include <QPixmap>

namespace Tools::Ui {

namespace {

QIcon statusIcon(FolderDiffStatus status)
{
    // Names and colours are indexed by int(status), so their order must match the four
    // FolderDiffStatus values 0 to 3.
    static const char *const names[] = {"minus.circle", "plus.circle", "pencil.circle",
                                        "equal.circle"};
    static const QColor colors[] = {QColor(0xe5, 0x48, 0x4d), QColor(0x30, 0xa4, 0x6c),
                                    QColor(0xf0, 0x8c, 0x00), QColor(0x8e, 0x8e, 0x93)};
    const int at = int(status);
    return QIcon(QPixmap::fromImage(
        Core::symbolImage(QString::fromLatin1(names[at]), colors[at], QSize(32, 32))));
}

} // namespace

ComparisonRows::ComparisonRows(QObject *parent) : QAbstractTableModel(parent)
{
    // Builds all four icons once, so data() never draws an image.
    for (int i = 0; i < 4; ++i)
        m_icons[i] = statusIcon(FolderDiffStatus(i));
}

void ComparisonRows::setEntries(QList<FolderDiffEntry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

int ComparisonRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int ComparisonRows::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ComparisonRows::data(const QModelIndex &index, int role) const
{
    // Rows past the end of the list give an empty value.
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const FolderDiffEntry &entry = m_entries[index.row()];
    if (index.column() == 0) {
        // The tooltip repeats the display text, so a path cut short in the cell can be read in
        // full.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return Core::shownName(Platform::PathCodec::displayText(entry.relativePath));
        if (role == Qt::DecorationRole)
            return m_icons[int(entry.status)];
        return {};
    }
    if (role == Qt::DisplayRole)
        return ComparisonModel::statusLabel(entry.status);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

} // namespace Tools::Ui
