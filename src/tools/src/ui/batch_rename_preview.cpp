/*
 * Serves the three-column preview table straight from a BatchRenameModel that it reads by
 * reference and never writes. The row count follows the model's old names, and every cell is
 * worked out on request from the old and preview name lists, so the model holds no copy of its
 * own. When the model signals previewChanged, only the NewName column across all rows is reported
 * as changed.
 */
#include "batch_rename_preview.h"

#include "core/isolated_text.h"
#include "tools/batch_rename_model.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

namespace Tools::Ui {

BatchRenamePreview::BatchRenamePreview(const BatchRenameModel &model, QObject *parent)
    : QAbstractTableModel(parent), m_model(model)
{
    // With zero rows no signal is sent, because the last row index would be -1 and give an invalid
    // index.
    connect(&model, &BatchRenameModel::previewChanged, this, [this] {
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0, NewName), index(rowCount() - 1, NewName));
    });
}

int BatchRenamePreview::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_model.oldNames().size());
}

int BatchRenamePreview::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BatchRenamePreview::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QString &old = m_model.oldNames().at(index.row());
    // value() rather than at(): a preview list shorter than the old names gives an empty new name
    // for that row instead of reading past the end.
    const QString renamed = m_model.previewNames().value(index.row());
    const bool changed = renamed != old;
    const QPalette palette = QApplication::palette();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The arrow has display text only, so its tooltip stays empty.
        if (index.column() == Arrow)
            return role == Qt::DisplayRole ? QVariant(QStringLiteral("→")) : QVariant();
        return Core::shownName(index.column() == OldName ? old : renamed);
    case Qt::ForegroundRole: {
        // The old-name column always uses the placeholder colour, and so does a new name equal to
        // its old one.
        const bool primary = index.column() == NewName && changed;
        return primary ? palette.color(QPalette::Text) : palette.color(QPalette::PlaceholderText);
    }
    case Qt::FontRole:
        if (index.column() == NewName && changed) {
            QFont font;
            // Medium has no face of its own in most desktop fonts; the next step shows.
            font.setWeight(QFont::DemiBold);
            return font;
        }
        return {};
    default:
        return {};
    }
}

} // namespace Tools::Ui
