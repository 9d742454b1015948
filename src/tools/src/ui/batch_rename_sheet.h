#pragma once

#include "tools/batch_rename_model.h"

#include <QDialog>
#include <QList>
#include <QPair>

#include <array>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace Tools::Ui {

class BatchRenamePreview;

// The batch-rename sheet: the method, its fields, the preview of every old name beside
// its new one, and "Cancel" and "Change". It only forwards what is typed to its model
// and shows what the model answers; "Change" closes the sheet and hands the pairs on.
class BatchRenameSheet : public QDialog
{
    Q_OBJECT
public:
    BatchRenameSheet(QList<Core::FileItem> items, QWidget *parent = nullptr);

    BatchRenameModel &model() { return m_model; }

Q_SIGNALS:
    // After the sheet closed: every item's path with its new name.
    void applyRequested(const QList<QPair<QString, QString>> &pairs);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildMethodPicker();
    QWidget *buildSequentialFields();
    QWidget *buildFindReplaceFields();
    QWidget *buildRegexFields();
    QLineEdit *addField(const QString &objectName, const QString &text,
                        void (BatchRenameModel::*set)(const QString &));
    void showFields(BatchRenameMode mode);
    void retranslate();
    void refresh();
    void apply();

    BatchRenameModel m_model;
    QLabel *m_title = nullptr;
    QButtonGroup *m_methods = nullptr;
    std::array<QWidget *, 3> m_fields{}; // by mode
    QLineEdit *m_base = nullptr;
    QSpinBox *m_start = nullptr;
    QLineEdit *m_find = nullptr;
    QLineEdit *m_replace = nullptr;
    QLineEdit *m_pattern = nullptr;
    QLineEdit *m_template = nullptr;
    QLabel *m_note = nullptr;
    QLabel *m_previewTitle = nullptr;
    BatchRenamePreview *m_preview = nullptr;
    QTableView *m_previewView = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_change = nullptr;
};

} // namespace Tools::Ui
