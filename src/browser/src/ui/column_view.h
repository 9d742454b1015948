#pragma once

#include <QList>
#include <QScrollArea>

class QHBoxLayout;

namespace Browser {
class FileBrowserView;
}

namespace Browser::Ui {

class ColumnList;
class ItemPicturesModel;

// The column view mode: side by side, one column per folder from the tab's root (or
// "/") down to the folder shown, and after them a preview of a selected file, its
// thumbnail large; the keyboard goes to the last column. Columns
// load their listings through the browser and stay while their folder stays on the
// path; the row scrolls to its end whenever the folder or the selection changes.
class ColumnView : public QScrollArea
{
    Q_OBJECT
public:
    ColumnView(FileBrowserView &view, ItemPicturesModel &pictures, QWidget *parent = nullptr);

    QList<ColumnList *> columns() const { return m_columns; }
    // The preview column, or null while none is shown.
    QWidget *preview() const { return m_preview; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildColumns();
    void refreshColumns();
    void rebuildPreview();
    void scrollToEndSoon();

    FileBrowserView &m_view;
    ItemPicturesModel &m_pictures;
    QWidget *m_row;
    QHBoxLayout *m_layout;
    QList<ColumnList *> m_columns;
    QList<QWidget *> m_dividers;
    QWidget *m_preview = nullptr;
    QString m_previewId;
    // Changes came while hidden: the columns are rebuilt when shown.
    bool m_stale = false;
};

} // namespace Browser::Ui
