#pragma once

#include <QAbstractTableModel>

namespace Tools {
class BatchRenameModel;
}

namespace Tools::Ui {

// The preview's rows for a table view: the old name, an arrow, the new name (in medium
// weight and the primary colour when it differs from the old one). One change signal
// covers every row, so ten thousand names cost one repaint of the rows on screen.
class BatchRenamePreview : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        OldName,
        Arrow,
        NewName,
        ColumnCount
    };

    explicit BatchRenamePreview(const BatchRenameModel &model, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    const BatchRenameModel &m_model;
};

} // namespace Tools::Ui
