#pragma once

#include <QIcon>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;

namespace Core {
class FileIconCache;
}

namespace Sidebar::Ui {

// The pieces every sidebar section is drawn from: a header line that may fold its
// section, a one-line row with an icon, and the note of an empty section. They hold no
// state of their own; the section that owns them rebuilds them from its store.

// Fills a context menu for a row or a header; nothing means no menu.
using MenuFiller = std::function<void(QMenu &)>;

class SectionHeader : public QWidget
{
    Q_OBJECT
public:
    explicit SectionHeader(QWidget *parent = nullptr);

    // A clickable header shows its help as a tooltip; one without an action does not
    // react to clicks.
    void setTitle(const QString &title, const QString &badge = {});
    void setClickable(bool clickable, const QString &help = {});
    // The chevron of a foldable section: right when folded, down when open.
    void setChevron(std::optional<bool> collapsed);
    void setTrailing(QWidget *widget);
    void setMenu(MenuFiller filler) { m_menu = std::move(filler); }

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    QLabel *m_title;
    QLabel *m_badge;
    QLabel *m_chevron;
    std::optional<bool> m_collapsed;
    bool m_clickable = false;
    MenuFiller m_menu;
};

// One row of a section: 24 points high, the icon, then the title cut in the middle
// when it is too long; a click runs the row's action.
class SectionRow : public QWidget
{
    Q_OBJECT
public:
    SectionRow(const QIcon &icon, const QString &title, const QString &help,
               QWidget *parent = nullptr);

    QString title() const { return m_title; }
    void setMenu(MenuFiller filler) { m_menu = std::move(filler); }
    // A row that can be dragged out of the window as its file.
    void setDragPath(const QString &path) { m_dragPath = path; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QIcon m_icon;
    QString m_title;
    MenuFiller m_menu;
    QString m_dragPath;
    QPoint m_pressPos;
    bool m_pressed = false;
    bool m_hovered = false;
};

// The note of a section without rows.
QLabel *makeEmptyNote(const QString &text);

// Icons of rows.
QIcon fileRowIcon(Core::FileIconCache *fileIcons, const QString &path, bool isFolder);
QIcon symbolRowIcon(const QString &symbol, const QColor &color);

// "Reveal in File Manager" and "Copy Path" for a row that stands for a location; the
// copied text is `copyText` when given, else the path.
void addPathMenuItems(QMenu &menu, const QString &path, const std::function<void()> &reveal,
                      const QString &copyText = {});

} // namespace Sidebar::Ui
