#pragma once

#include "tools/comparison_model.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeView;

namespace Tools::Ui {

class ComparisonRows;
class DiffLinesView;

// The sheet that shows a comparison: a header with the two names, the count line, the
// "Show unchanged" box and Close, over the progress, a message, the lines or the folder
// rows. Draws its model and forwards the box; closing it stops the comparison and
// deletes the sheet.
class ComparisonSheet : public QDialog
{
    Q_OBJECT
public:
    ComparisonSheet(ComparisonModel *model, QWidget *parent);

protected:
    void changeEvent(QEvent *event) override;

private:
    // The texts made in the language of the moment, made again for a new one.
    void retranslate();
    QWidget *makeHeader();
    QWidget *makeMessagePage();
    QWidget *makeFolderPage();
    void modelChanged();

    ComparisonModel *m_model;
    QLabel *m_summary = nullptr;
    QCheckBox *m_showIdentical = nullptr;
    QPushButton *m_close = nullptr;
    QLabel *m_comparing = nullptr;
    QLabel *m_identical = nullptr;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_message = nullptr;
    DiffLinesView *m_lines = nullptr;
    QTreeView *m_rows = nullptr;
    ComparisonRows *m_rowModel = nullptr;
    QLabel *m_noRows = nullptr;
};

} // namespace Tools::Ui
