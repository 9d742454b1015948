#pragma once

#include "ui/path_drop_area.h"
#include "ui/section_views.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

#include <optional>

#include <functional>

class QMimeData;
class QVariantAnimation;
class QScrollArea;
class QVBoxLayout;

namespace Sidebar::Ui {

// One section of the sidebar list below the outline: a divider, its header and its
// rows (or a note when it has none). Its owner fills it anew from its store; a section
// may take drops of files.
class ListSection : public QWidget
{
    Q_OBJECT
public:
    explicit ListSection(const QString &objectName, QWidget *parent = nullptr);

    SectionHeader &header() { return *m_header; }
    void setDividerShown(bool shown);
    // Replaces the rows. A positive maxHeight puts them in a scroll area of at most that
    // height; a negative one lets them take all the room; a note shows when there are
    // none and the note is not empty.
    void setRows(const QList<SectionRow *> &rows, const QString &emptyNote = {}, int maxHeight = 0);
    // Folding or unfolding a section on screen is animated; anything else applies at once.
    void setRowsShown(bool shown);
    // Recent Files filling the column lets its rows take all the height.
    void setFillsHeight(bool fills);
    QList<SectionRow *> rows() const;
    // Dropped local paths go to the handler, which answers whether it took them; the
    // files a drop takes are worked out by `run` (see PathDropArea::everyFile).
    void setDropHandler(std::function<bool(const QStringList &)> handler,
                        Core::FileDropPlanner::Runner run);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_divider;
    SectionHeader *m_header;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    std::unique_ptr<PathDropArea> m_dropArea;
    std::optional<bool> m_rowsShown;
    QPointer<QVariantAnimation> m_fold;

    void animateFold(bool shown);
    void stopFold();
};

} // namespace Sidebar::Ui
