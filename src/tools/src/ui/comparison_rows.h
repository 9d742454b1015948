#pragma once

#include "tools/diff_engine.h"

#include <QAbstractTableModel>
#include <QIcon>

namespace Tools::Ui {

// The rows of a folder comparison for a list view: the path with its status symbol,
// and the status label.
class ComparisonRows : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ComparisonRows(QObject *parent);

    void setEntries(QList<FolderDiffEntry> entries);

    int rowCount(const QModelIndex &parent) const override;
    int columnCount(const QModelIndex &parent) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<FolderDiffEntry> m_entries;
    QIcon m_icons[4];
};

} // namespace Tools::Ui
