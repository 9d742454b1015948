#pragma once

#include "core/path_presence.h"
#include "core/registered_directory.h"

#include <QAbstractButton>
#include <QIcon>
#include <QList>
#include <QUuid>
#include <QWidget>

class QStackedLayout;
class QVBoxLayout;

namespace Sidebar {
class DirectoryStore;
}

class QLabel;

namespace Window::Ui {

// One registered folder as a large tile: its icon and name, dimmed once `presence` has
// learnt that the folder is gone (and still clickable). Reached with Tab, it shows a
// focus ring and opens with Return, Enter or Space.
class LauncherTile : public QAbstractButton
{
    Q_OBJECT
public:
    LauncherTile(const Core::RegisteredDirectory &folder, QIcon icon, Core::PathPresence &presence,
                 QWidget *parent = nullptr);

    const Core::RegisteredDirectory &folder() const { return m_folder; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Core::RegisteredDirectory m_folder;
    QIcon m_icon;
    Core::PathPresence &m_presence;
};

// The tiles of one category, in as many columns of at least 108 points as fit.
class LauncherGrid : public QWidget
{
    Q_OBJECT
public:
    explicit LauncherGrid(QWidget *parent = nullptr);

    void addTile(LauncherTile *tile);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int columnCount(int width) const;

    QList<LauncherTile *> m_tiles;
};

// What a tab without a folder shows: a page of tiles, one per registered folder,
// under the names of their categories; a click shows the folder in the active tab.
// With no folder registered yet, a short invitation with a button that registers one.
// Rebuilt whenever the store's categories change; it keeps no state of its own. A
// launcher that is not shown (a tab shows a folder) builds its page when it is next
// shown, so that a start with folders in every tab does not make it.
class FolderLauncher : public QWidget
{
    Q_OBJECT
public:
    // `askDisk` runs the questions whether the folders are there.
    FolderLauncher(Sidebar::DirectoryStore &store, Core::PathPresence::Runner askDisk,
                   QWidget *parent = nullptr);

    void rebuild();
    void setVisible(bool visible) override;

protected:
    bool event(QEvent *event) override;

Q_SIGNALS:
    void folderChosen(const Core::RegisteredDirectory &folder);
    // "Add Folder…" on the empty page: register folders in this category.
    void addFolderRequested(const QUuid &categoryId);

private:
    void buildPage();
    QWidget *makeGridPage();
    QWidget *makeEmptyPage();
    QLabel *makeTerminalHint();

    Sidebar::DirectoryStore &m_store;
    Core::PathPresence *m_presence;
    QStackedLayout *m_pages;
    bool m_stale = true;
};

} // namespace Window::Ui
