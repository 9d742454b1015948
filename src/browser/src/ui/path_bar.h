#pragma once

#include <QWidget>

#include <QScrollArea>
#include <QToolButton>

#include <memory>
#include <optional>

class QFileIconProvider;
class QHBoxLayout;
class QLabel;
class QMenu;

namespace Browser {
class FileBrowserView;
}

namespace Core {
class FileIconCache;
}

namespace Browser::Ui {

// A row of folder buttons drawn from a list of paths the browser gives, each showing
// its name, optionally with its icon; a click goes to the browser. Used for both the
// breadcrumb of the location row and the path bar. Rebuilt whenever the list changes.
// The icons come from what the browser knows of each path, never from the disk: a
// path on a network mount that stopped answering would hold up the window.
class PathSegmentRow : public QWidget
{
    Q_OBJECT
public:
    enum class Style
    {
        Breadcrumb, // names only; the current folder in bold
        PathBar     // icons and names, the full path as tooltip
    };

    PathSegmentRow(Style style, QWidget *parent = nullptr);
    ~PathSegmentRow() override;
    // Every path but the last is a folder (they lead down to it); `lastIsFolder` tells
    // what the last one is.
    void setSegments(const QStringList &paths, const QString &current, bool lastIsFolder = true);
    // Where the icons of files come from: the desktop's by name when given, else the
    // style's generic one.
    void setFileIcons(Core::FileIconCache *fileIcons) { m_fileIcons = fileIcons; }
    // The current folder's name is cut in its middle with an ellipsis where its button
    // would be wider than `width`, the room the row is seen in; its tooltip then holds
    // the whole name.
    void fitCurrentName(int width);
    // The width the row needs to show the current folder's whole name.
    int currentNameWidth() const { return m_currentNameWidth; }

Q_SIGNALS:
    void activated(const QString &path);

private:
    void addSegment(const QString &path, bool isCurrent, bool isFolder);
    QIcon segmentIcon(const QString &path, bool isFolder) const;
    void fitLeadingSegments(int width);
    int shownWidth(qsizetype firstShown) const;
    int ellipsisWidth() const;

    Style m_style;
    QHBoxLayout *m_layout;
    QStringList m_paths;
    bool m_lastIsFolder = true;
    // One button per path, and before each but the first its chevron.
    QList<QToolButton *> m_buttons;
    QList<QWidget *> m_chevrons;
    // In a breadcrumb too long for its room, the folders before the first one shown
    // give way to this button, whose menu offers them.
    QToolButton *m_ellipsis = nullptr;
    QWidget *m_ellipsisChevron = nullptr;
    QMenu *m_hidden = nullptr;
    QToolButton *m_current = nullptr;
    QString m_currentName; // as shown, whole
    int m_fitWidth = 0;    // none until the row is placed
    int m_currentNameWidth = 0;
    std::unique_ptr<QFileIconProvider> m_icons;
    Core::FileIconCache *m_fileIcons = nullptr;
};

// The breadcrumb of the location row in a strip without scroll bars. A row wider than
// the strip rests at its end, so that the current folder is always in sight, and that
// folder's name is cut to fit the strip when it alone is too long.
class BreadcrumbArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit BreadcrumbArea(QWidget *parent = nullptr);
    PathSegmentRow *row() const { return m_row; }
    // Shows the folders from the first of `paths` down to the last, the current one.
    void setFolders(const QStringList &paths);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void restAtTheEnd();

    PathSegmentRow *m_row;
};

// The orange button at the end of the location row, shown while the active tab's
// terminal works in another folder than the one shown; its tooltip names that folder.
class FollowTerminalButton : public QToolButton
{
    Q_OBJECT
public:
    explicit FollowTerminalButton(QWidget *parent = nullptr);
    // Shown for a folder, hidden for none.
    void setFolder(const std::optional<QString> &folder);
};

// The path bar at the bottom of the browser: the path of the selected item (or the
// folder) from "/" down, then the Git branch control with its menu and counters, or, in
// a working tree when Git cannot be started, a line saying that Git is not installed.
class PathBar : public QWidget
{
    Q_OBJECT
public:
    // `fileIcons` (may be null) gives the icon of a selected file.
    explicit PathBar(FileBrowserView &view, Core::FileIconCache *fileIcons = nullptr,
                     QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshSegments();
    void refreshGit();
    void fillBranchMenu();

    FileBrowserView &m_view;
    PathSegmentRow *m_segments;
    QToolButton *m_branch;
    QLabel *m_ahead;
    QLabel *m_behind;
    QLabel *m_gitMissing;
};

} // namespace Browser::Ui
