#pragma once

#include "app/terminal_activity.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

namespace Window::Ui {

// What the strip shows of one tab; the window computes it from the tabs model.
struct TabStripItem
{
    QUuid id;
    QString title;
    QString help;
    bool isActive = false;
    bool isDropTarget = false;
    App::TerminalActivity activity = App::TerminalActivity::Idle;

    bool operator==(const TabStripItem &) const = default;
};

// The colours of the strip: the theme preset's, or the default greys.
struct TabStripColors
{
    QColor bar;
    QColor tab;
    QColor hover;
    QColor active;
    QColor activeBorder;
    QColor dropOutline;
    QColor text;
    QColor secondaryText;
    bool dark = false;
};

// The strip of tabs above the browser: every tab equally wide, its title, a close
// button while the pointer is over it, a badge and a tint for the terminal activity of
// its folder, and the New Tab button at the end. It keeps no tab state: the window
// hands it the items and carries out what it reports. Dragged files are reported per
// tab for spring loading, and a drop goes to the window's drop handler.
class TabStrip : public QWidget
{
    Q_OBJECT
public:
    // What files dragged over the strip would do on a tab (see TabDrops); the hover and the
    // drop read the same answer. `enter` takes a drag that came over the strip (false: it
    // carries nothing to take); `answer` gives what the source hears on a tab
    // (Qt::IgnoreAction: refused), or nothing while it is being worked out; `drop` carries
    // a drop out and gives what the source hears.
    struct DropPort
    {
        std::function<bool(const QMimeData *data)> enter;
        std::function<void()> leave;
        std::function<std::optional<Qt::DropAction>(const QUuid &tab, Qt::DropActions allowed)>
            answer;
        std::function<Qt::DropAction(const QUuid &tab, Qt::DropActions allowed)> drop;
    };

    explicit TabStrip(QWidget *parent = nullptr);

    void setItems(const QList<TabStripItem> &items);
    const QList<TabStripItem> &items() const { return m_items; }
    void setColors(const TabStripColors &colors);
    void setPulseUnreadIcon(bool pulse);
    void setDropPort(DropPort port) { m_dropPort = std::move(port); }

    // Geometry, also for tests that click.
    QRect tabRect(int index) const;
    QRect closeButtonRect(int index) const;
    QRect newTabButtonRect() const;
    QRect titleRect(int index) const;
    // The title as the tab draws it, cut at the end to its room.
    QString shownTitle(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tabSelected(const QUuid &id);
    void tabCloseRequested(const QUuid &id);
    void newTabRequested();
    void dragEnteredTab(const QUuid &id);
    void dragLeftTab(const QUuid &id);
    // A tab dragged along the strip with the mouse reached another tab's place.
    void tabMoveRequested(const QUuid &id, int toIndex);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int indexAt(const QPoint &pos) const;
    // The place along the strip under x, for a tab being moved: the first or last place
    // beyond the ends.
    int placeAt(int x) const;
    void moveDraggedTab(const QPoint &pos);
    QFont titleFont(const TabStripItem &item) const;
    void setHovered(std::optional<QUuid> id);
    void setDragTab(std::optional<QUuid> id);
    // Answers a drag over the strip at a point; whether it is taken.
    bool answerDrag(QDropEvent *event);
    QString toolTipAt(const QPoint &pos) const;
    void updateAnimation();
    double secondsSince(const QUuid &id) const;

    QList<TabStripItem> m_items;
    TabStripColors m_colors;
    std::optional<QUuid> m_hovered;
    std::optional<QUuid> m_dragTab;
    // The tab pressed with the mouse, which moves along the strip once dragged.
    std::optional<QUuid> m_pressedTab;
    QPoint m_pressPos;
    bool m_movingTab = false;
    bool m_pulseUnreadIcon = true;
    DropPort m_dropPort;
    // The animations of running and waiting tabs, drawn from the time each started.
    QTimer m_animationTimer;
    QElapsedTimer m_clock;
    struct AnimationStart
    {
        int state = 0;
        qint64 started = 0;
    };
    QHash<QUuid, AnimationStart> m_animationStart;
};

} // namespace Window::Ui
