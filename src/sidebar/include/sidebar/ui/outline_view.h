#pragma once

#include "sidebar/outline_drops.h"
#include "sidebar/outline_menus.h"
#include "sidebar/outline_model.h"
#include "sidebar/outline_state.h"
#include "sidebar/sidebar_environment.h"

#include <QPointer>
#include <QTreeView>

#include <memory>

class QMenu;

namespace Core {
class PathPresence;
}

namespace Sidebar::Ui {

// The outline of categories and registered folders. It draws the model and forwards:
// a click on a folder binds the active tab to it, a click on a category folds it, a
// drag of more than four points starts a category drag, drops and menus go to the
// drop rules and the menu rules. It keeps the remembered expansion and shows the
// active tab's root selected. Owned by the sidebar view.
class OutlineView : public QTreeView
{
    Q_OBJECT
public:
    // The environment is the sidebar column's own; the host gives back the steps that
    // ask the user.
    // `presence` (the sidebar's) answers whether each folder is there.
    OutlineView(SidebarEnvironment environment, OutlineCommandHost host,
                Core::PathPresence *presence = nullptr, QWidget *parent = nullptr);
    ~OutlineView() override;

    OutlineModel &outlineModel() { return *m_model; }
    OutlineDrops &drops() { return *m_drops; }
    // The menu a secondary click at a point of the viewport opens.
    std::unique_ptr<QMenu> menuAt(const QPoint &viewportPos);
    // Where a drop at a point of the viewport lands before the rules retarget it.
    DropSpot spotAt(const QPoint &viewportPos) const;
    // Starts editing a category's title in place.
    void editCategoryName(const QUuid &id);
    // Shows the active tab's root selected without acting on it.
    void selectActiveRoot();
    // The height all shown rows need.
    int contentHeight() const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void contentHeightChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;

private:
    // Whether every row above the row is unfolded.
    bool isUnfolded(const QModelIndex &index) const;
    void restoreExpansion();
    void rememberExpansion(const QModelIndex &index, bool expanded);
    void startCategoryDrag(const QModelIndex &index);
    void runDrag(QMimeData *payload, const QModelIndex &index);

    SidebarEnvironment m_env;
    OutlineCommandHost m_host;
    OutlineModel *m_model;
    OutlineDrops *m_drops;
    OutlineExpansion m_expansion;
    bool m_applyingSelection = false;
    bool m_restoring = false;
    QPersistentModelIndex m_pressedCategory;
    // A folder row pressed while it was the chosen one.
    QPersistentModelIndex m_pressedSelected;
    QPoint m_pressPos;
};

} // namespace Sidebar::Ui
