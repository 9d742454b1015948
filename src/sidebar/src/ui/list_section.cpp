/*
 * Builds one sidebar section as a column of divider, header and body, and each setRows call
 * empties and refills the body. setRowsShown remembers the last state asked for, so only a real
 * change on a visible section is animated. The fold drives the body's maximum height through a
 * QVariantAnimation held in m_fold, and stopFold lifts that cap again. Drag events go to a
 * PathDropArea only while a drop handler is set, and painting draws nothing but that area's
 * highlight.
 */
#include "ui/list_section.h"
#include "sidebar/outline_drops.h"

#include <QDragEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace Sidebar::Ui {

ListSection::ListSection(const QString &objectName, QWidget *parent)
    : QWidget(parent), m_divider(new QFrame), m_header(new SectionHeader), m_body(new QWidget),
      m_bodyLayout(new QVBoxLayout(m_body))
{
    setObjectName(objectName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // m_divider is stored as a plain QWidget, so the cast gets back the QFrame made in the
    // initialiser list in order to give it a line shape.
    auto *divider = static_cast<QFrame *>(m_divider);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    layout->addWidget(m_divider);
    layout->addWidget(m_header);
    m_bodyLayout->setContentsMargins(0, 0, 0, 4);
    m_bodyLayout->setSpacing(0);
    layout->addWidget(m_body);
}

void ListSection::setDividerShown(bool shown)
{
    m_divider->setVisible(shown);
}

void ListSection::setRows(const QList<SectionRow *> &rows, const QString &emptyNote, int maxHeight)
{
    // Each refill deletes the previous note, list or scroll area, and the rows inside them, so row
    // pointers from an earlier call are dead after this loop.
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (rows.isEmpty()) {
        if (!emptyNote.isEmpty())
            m_bodyLayout->addWidget(makeEmptyNote(emptyNote));
        return;
    }
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("sectionRows"));
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    for (SectionRow *row : rows)
        listLayout->addWidget(row);
    // A zero bound puts the rows straight in the body, with no scroll area.
    if (maxHeight == 0) {
        m_bodyLayout->addWidget(list);
        return;
    }
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    // Room below the last row.
    listLayout->setContentsMargins(0, 0, 0, 6);
    if (maxHeight > 0) {
        // A scroll area asks for all the room it can get; left so, the column gives the
        // bounded list more height than its rows and the rows float away from the header.
        // The list is as high as its rows, up to the bound, and scrolls beyond it.
        scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The list's hint already holds the 6 px bottom margin, so the bound gets the same 6. A
        // list hinted at 300 px with maxHeight 200 gives a 206 px area; one hinted at 120 px stays
        // 120 px.
        scroll->setFixedHeight(std::min(list->sizeHint().height(), maxHeight + 6));
    } else {
        // With a negative bound, a stretch under the rows keeps them at the top, while the scroll
        // area, added below with stretch 1, takes the spare height.
        listLayout->addStretch();
    }
    m_bodyLayout->addWidget(scroll, maxHeight < 0 ? 1 : 0);
}

void ListSection::setFillsHeight(bool fills)
{
    // The body's stretch factor in the outer column decides whether it takes the section's spare
    // height.
    static_cast<QVBoxLayout *>(layout())->setStretchFactor(m_body, fills ? 1 : 0);
}

namespace {

// A section's rows appear and disappear over a fifth of a second.
constexpr int foldMilliseconds = 200;

} // namespace

void ListSection::setRowsShown(bool shown)
{
    // The first call has no earlier state to compare against, so it never animates and only sets
    // the visibility.
    const bool flips = m_rowsShown.has_value() && *m_rowsShown != shown;
    m_rowsShown = shown;
    if (flips && isVisible()) {
        animateFold(shown);
        return;
    }
    if (m_fold && !flips)
        return; // already folding towards this state
    stopFold();
    m_body->setVisible(shown);
}

void ListSection::animateFold(bool shown)
{
    // Reversing mid-fold starts from the body's current, capped height so the motion does not
    // jump; otherwise unfolding starts at 0 and folding at the full height.
    const int from = m_fold ? m_body->height() : (shown ? 0 : m_body->height());
    stopFold();
    m_body->setMaximumHeight(from);
    m_body->setVisible(true);
    auto *fold = new QVariantAnimation(this);
    fold->setDuration(foldMilliseconds);
    fold->setEasingCurve(QEasingCurve::InOutQuad);
    fold->setStartValue(from);
    fold->setEndValue(shown ? m_body->sizeHint().height() : 0);
    connect(fold, &QVariantAnimation::valueChanged, m_body,
            [body = m_body](const QVariant &height) { body->setMaximumHeight(height.toInt()); });
    // At the end the height cap is lifted and the body is hidden if the fold closed it.
    connect(fold, &QVariantAnimation::finished, this, [this, shown] {
        m_body->setMaximumHeight(QWIDGETSIZE_MAX);
        m_body->setVisible(shown);
    });
    m_fold = fold;
    // DeleteWhenStopped frees the animation once it stops, and m_fold, a QPointer, then reads as
    // null.
    fold->start(QAbstractAnimation::DeleteWhenStopped);
}

void ListSection::stopFold()
{
    if (m_fold)
        m_fold->stop();
    m_body->setMaximumHeight(QWIDGETSIZE_MAX);
}

QList<SectionRow *> ListSection::rows() const
{
    // findChildren searches recursively, so it finds rows nested inside the list widget and the
    // scroll area.
    return m_body->findChildren<SectionRow *>();
}

void ListSection::setDropHandler(std::function<bool(const QStringList &)> handler,
                                 Core::FileDropPlanner::Runner run)
{
    // An empty handler drops the area and turns off drop acceptance.
    m_dropArea = handler ? std::make_unique<PathDropArea>(*this, std::move(handler),
                                                          PathDropArea::everyFile(), std::move(run))
                         : nullptr;
    setAcceptDrops(bool(m_dropArea));
}

void ListSection::dragEnterEvent(QDragEnterEvent *event)
{
    // Without a drop area the event is ignored, so the drag can go on to the parent.
    if (!m_dropArea)
        return event->ignore();
    m_dropArea->enter(event);
}

void ListSection::dragMoveEvent(QDragMoveEvent *event)
{
    if (!m_dropArea)
        return event->ignore();
    m_dropArea->move(event);
}

void ListSection::dragLeaveEvent(QDragLeaveEvent *)
{
    if (m_dropArea)
        m_dropArea->leave();
}

void ListSection::dropEvent(QDropEvent *event)
{
    if (!m_dropArea)
        return event->ignore();
    m_dropArea->drop(event);
}

void ListSection::paintEvent(QPaintEvent *)
{
    if (m_dropArea)
        m_dropArea->paint();
}

} // namespace Sidebar::Ui
