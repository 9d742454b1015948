#pragma once

#include "tools/diff_rows.h"

#include <QAbstractScrollArea>

namespace Tools::Ui {

// The lines of a text diff, drawn a row at a time as they come into view and each only
// as far as it shows: the marker column stays put and the text beside it scrolls
// sideways, over the longest line, a column at a time. Text is selected with the mouse
// (a double click takes a word) or Select All, and copied with the copy key or the
// context menu. Draws rows it is given and does not own.
class DiffLinesView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit DiffLinesView(QWidget *parent = nullptr);

    // The rows to draw, kept until the next call; null draws nothing.
    void setRows(const DiffRows *rows);
    void selectAll();
    // Puts the selected text on the clipboard once it is put together on a worker.
    void copy();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int rowHeight() const;
    qreal columnWidth() const;
    int textLeft() const;
    qint64 visibleColumns() const;
    void updateScrollBars();
    DiffTextPoint pointAt(QPoint position) const;
    void scrollTowards(QPoint position);
    void paintRow(QPainter &painter, qsizetype row, int top);
    void paintRuns(QPainter &painter, const QList<TextRun> &runs, int baseline) const;
    void select(DiffTextPoint anchor, DiffTextPoint cursor);

    const DiffRows *m_rows = nullptr;
    DiffTextPoint m_anchor;
    DiffTextPoint m_cursor;
    bool m_selecting = false;
};

} // namespace Tools::Ui
