#include "ui/path_bar.h"

#include "browser/file_browser_view.h"
#include "browser/git_status_model.h"
#include "core/isolated_text.h"
#include "core/localized_text.h"
#include "core/number_text.h"
#include "core/opening.h"
#include "ui/plain_text.h"

#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

namespace Browser::Ui {

namespace {

QString segmentName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return Core::shownName(name.isEmpty() ? path : name);
}

QLabel *chevron()
{
    auto *label = new QLabel(QStringLiteral("›"));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

constexpr int minimumStripWidth = 32;

QLabel *counter(const QString &name, const QColor &colour)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

PathSegmentRow::PathSegmentRow(Style style, QWidget *parent)
    : QWidget(parent), m_style(style), m_layout(new QHBoxLayout(this)),
      m_icons(std::make_unique<QFileIconProvider>())
{
    m_layout->setContentsMargins(style == Style::Breadcrumb ? 12 : 10, 2, 0, 2);
    m_layout->setSpacing(4);
    m_layout->addStretch(1);
    if (style != Style::Breadcrumb)
        return;
    m_ellipsis = new QToolButton;
    m_ellipsis->setObjectName(QStringLiteral("breadcrumbEllipsis"));
    m_ellipsis->setAutoRaise(true);
    m_ellipsis->setText(QStringLiteral("…"));
    // The menu opens on a click, as a menu button's would, without the button's arrow.
    m_hidden = new QMenu(m_ellipsis);
    connect(m_ellipsis, &QToolButton::clicked, this,
            [this] { m_hidden->popup(m_ellipsis->mapToGlobal(QPoint(0, m_ellipsis->height()))); });
    m_ellipsisChevron = chevron();
    m_layout->insertWidget(0, m_ellipsis);
    m_layout->insertWidget(1, m_ellipsisChevron);
    m_ellipsis->hide();
    m_ellipsisChevron->hide();
}

PathSegmentRow::~PathSegmentRow() = default;

void PathSegmentRow::setSegments(const QStringList &paths, const QString &current,
                                 bool lastIsFolder)
{
    if (paths == m_paths && lastIsFolder == m_lastIsFolder)
        return;
    m_paths = paths;
    m_lastIsFolder = lastIsFolder;
    for (QWidget *part : std::as_const(m_chevrons))
        delete part;
    for (QToolButton *button : std::as_const(m_buttons))
        delete button;
    m_chevrons.clear();
    m_buttons.clear();
    m_current = nullptr;
    for (qsizetype i = 0; i < paths.size(); ++i)
        addSegment(paths[i], paths[i] == current, i + 1 < paths.size() || lastIsFolder);
    fitCurrentName(m_fitWidth);
}

void PathSegmentRow::fitCurrentName(int width)
{
    m_fitWidth = width;
    if (!m_current)
        return;
    m_current->setText(Core::plainButtonText(m_currentName));
    const QFontMetrics metrics(m_current->font());
    // What the button adds around its text: its frame, margins and the row's margin,
    // and before it the ellipsis that stands for the folders before the current one.
    const int around = m_current->sizeHint().width() - metrics.horizontalAdvance(m_currentName) +
                       m_layout->contentsMargins().left() + ellipsisWidth();
    m_currentNameWidth = around + metrics.horizontalAdvance(m_currentName);
    const int room = std::max(width - around, metrics.horizontalAdvance(QStringLiteral("…")));
    // Until the row is placed it has no width to fit.
    const QString shown =
        width > 0 ? metrics.elidedText(m_currentName, Qt::ElideMiddle, room) : m_currentName;
    if (shown == m_currentName) {
        m_current->setToolTip({});
    } else {
        m_current->setText(Core::plainButtonText(shown));
        m_current->setToolTip(plainToolTip(m_currentName));
    }
    fitLeadingSegments(width);
}

// The row shows whole names only: where the folders do not all fit, the first ones
// give way, one by one, to the ellipsis, so that no name shows cut at the row's edge.
void PathSegmentRow::fitLeadingSegments(int width)
{
    if (!m_ellipsis)
        return;
    qsizetype firstShown = 0;
    const qsizetype last = m_buttons.size() - 1;
    // Until the row is placed it has no width to fit.
    if (width > 0)
        while (firstShown < last && shownWidth(firstShown) > width)
            ++firstShown;
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        m_buttons.at(i)->setVisible(i >= firstShown);
        if (i > 0)
            m_chevrons.at(i - 1)->setVisible(i > firstShown);
    }
    m_ellipsis->setVisible(firstShown > 0);
    m_ellipsisChevron->setVisible(firstShown > 0);
    m_hidden->clear();
    for (qsizetype i = 0; i < firstShown; ++i) {
        const QString path = m_paths.at(i);
        m_hidden->addAction(Core::plainButtonText(segmentName(path)), this,
                            [this, path] { Q_EMIT activated(path); });
    }
}

// The room the ellipsis and its chevron take where folders come before the current one.
int PathSegmentRow::ellipsisWidth() const
{
    if (!m_ellipsis || m_buttons.size() < 2)
        return 0;
    return m_ellipsis->sizeHint().width() + m_ellipsisChevron->sizeHint().width() +
           2 * m_layout->spacing();
}

// The width of the row when it shows the folders from `firstShown` on, after the
// ellipsis when that is not the first.
int PathSegmentRow::shownWidth(qsizetype firstShown) const
{
    int width = m_layout->contentsMargins().left() + m_layout->contentsMargins().right();
    int parts = 0;
    const auto add = [&](const QWidget *part) {
        width += part->sizeHint().width();
        ++parts;
    };
    if (firstShown > 0) {
        add(m_ellipsis);
        add(m_ellipsisChevron);
    }
    for (qsizetype i = firstShown; i < m_buttons.size(); ++i) {
        if (i > firstShown)
            add(m_chevrons.at(i - 1));
        add(m_buttons.at(i));
    }
    return width + std::max(0, parts - 1) * m_layout->spacing();
}

QIcon PathSegmentRow::segmentIcon(const QString &path, bool isFolder) const
{
    if (isFolder)
        return m_icons->icon(path == QStringLiteral("/") ? QAbstractFileIconProvider::Drive
                                                         : QAbstractFileIconProvider::Folder);
    return m_fileIcons ? m_fileIcons->icon(path, false)
                       : m_icons->icon(QAbstractFileIconProvider::File);
}

// Each part is shown at once: a widget put into a row that is on screen would be shown
// only on the next turn of the event loop, and until then the row's size leaves it out,
// so that the breadcrumb, sized to the row's height right after, would vanish.
void PathSegmentRow::addSegment(const QString &path, bool isCurrent, bool isFolder)
{
    if (!m_buttons.isEmpty()) {
        QLabel *separator = chevron();
        m_layout->insertWidget(m_layout->count() - 1, separator);
        separator->show();
        m_chevrons.append(separator);
    }
    auto *button = new QToolButton;
    m_buttons.append(button);
    button->setAutoRaise(true);
    button->setText(Core::plainButtonText(segmentName(path)));
    button->setProperty("segmentPath", path);
    if (m_style == Style::PathBar) {
        button->setIcon(segmentIcon(path, isFolder));
        button->setIconSize(QSize(13, 13));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setToolTip(plainToolTip(Core::isolatedPath(path)));
    } else if (isCurrent) {
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
        m_current = button;
        m_currentName = segmentName(path);
    }
    connect(button, &QToolButton::clicked, this, [this, path] { Q_EMIT activated(path); });
    m_layout->insertWidget(m_layout->count() - 1, button);
    button->show();
}

BreadcrumbArea::BreadcrumbArea(QWidget *parent)
    : QScrollArea(parent), m_row(new PathSegmentRow(PathSegmentRow::Style::Breadcrumb))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setWidget(m_row);
    // The strip asks for the room of the current folder's whole name and gives way,
    // beside the search field, down to a sliver that still shows an ellipsis.
    setMinimumWidth(minimumStripWidth);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &BreadcrumbArea::restAtTheEnd);
}

void BreadcrumbArea::setFolders(const QStringList &paths)
{
    m_row->setSegments(paths, paths.value(paths.size() - 1));
    // The strip takes the height of its buttons; a scroll area would not ask for it.
    setFixedHeight(m_row->sizeHint().height());
    updateGeometry();
    restAtTheEnd();
}

QSize BreadcrumbArea::sizeHint() const
{
    return {std::max(minimumStripWidth, m_row->currentNameWidth()), m_row->sizeHint().height()};
}

QSize BreadcrumbArea::minimumSizeHint() const
{
    return {minimumStripWidth, m_row->sizeHint().height()};
}

void BreadcrumbArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    m_row->fitCurrentName(viewport()->width());
}

// The end is the right in a left-to-right layout; a right-to-left one mirrors the bar.
void BreadcrumbArea::restAtTheEnd()
{
    QScrollBar *bar = horizontalScrollBar();
    bar->setValue(bar->maximum());
}

FollowTerminalButton::FollowTerminalButton(QWidget *parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("followTerminal"));
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setText(Core::localizedText(QStringLiteral("ターミナルに合わせる"),
                                QStringLiteral("Follow the Terminal")));
    const QColor orange(0xff, 0x95, 0x00);
    QPalette palette = this->palette();
    palette.setColor(QPalette::ButtonText, orange);
    setPalette(palette);
    QFont label = font();
    label.setPointSize(13);
    label.setWeight(QFont::Medium);
    setFont(label);
    setIconSize(QSize(11, 11));
    setContentsMargins(0, 0, 12, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hide();
}

void FollowTerminalButton::setFolder(const std::optional<QString> &folder)
{
    // The symbol is drawn when the button first shows: most windows never show it, and
    // drawing it while the window is built delays the first paint.
    if (folder && icon().isNull()) {
        const qreal ratio = devicePixelRatioF();
        QPixmap symbol = QPixmap::fromImage(Core::symbolImage(QStringLiteral("terminal.fill"),
                                                              palette().color(QPalette::ButtonText),
                                                              iconSize() * ratio));
        symbol.setDevicePixelRatio(ratio);
        setIcon(QIcon(symbol));
    }
    setVisible(folder.has_value());
    if (folder)
        setToolTip(plainToolTip(
            Core::localizedText(QStringLiteral("ファイル一覧を、ターミナルがいる {0} へ移します"),
                                QStringLiteral("Moves the file list to {0}, where the terminal is"),
                                Core::isolatedPath(*folder))));
}

PathBar::PathBar(FileBrowserView &view, Core::FileIconCache *fileIcons, QWidget *parent)
    : QWidget(parent), m_view(view), m_segments(new PathSegmentRow(PathSegmentRow::Style::PathBar)),
      m_branch(new QToolButton),
      m_ahead(counter(QStringLiteral("gitAhead"), QColor(0xff, 0x95, 0x00))),
      m_behind(counter(QStringLiteral("gitBehind"), QColor(0x32, 0xad, 0xe6))),
      m_gitMissing(new QLabel)
{
    setObjectName(QStringLiteral("pathBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 10, 0);
    layout->setSpacing(4);
    layout->addWidget(m_segments, 1);
    m_segments->setFileIcons(fileIcons);
    m_branch->setObjectName(QStringLiteral("gitBranchButton"));
    m_branch->setAutoRaise(true);
    m_branch->setPopupMode(QToolButton::InstantPopup);
    m_branch->setToolTip(
        Core::localizedText(QStringLiteral("Git ブランチ（クリックで切り替え・コミット）"),
                            QStringLiteral("Git branch (click to switch or commit)")));
    auto *menu = new QMenu(m_branch);
    connect(menu, &QMenu::aboutToShow, this, &PathBar::fillBranchMenu);
    m_branch->setMenu(menu);
    layout->addWidget(m_branch);
    layout->addWidget(m_ahead);
    layout->addWidget(m_behind);
    m_gitMissing->setObjectName(QStringLiteral("gitMissing"));
    m_gitMissing->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_gitMissing);

    connect(m_segments, &PathSegmentRow::activated, this,
            [this](const QString &path) { m_view.location().activatePathSegment(path); });
    connect(&m_view, &FileBrowserView::currentFolderChanged, this, &PathBar::refreshSegments);
    connect(&m_view.selection(), &SelectionModel::changed, this, &PathBar::refreshSegments);
    connect(&m_view, &FileBrowserView::itemsChanged, this, &PathBar::refreshSegments);
    connect(&m_view.gitStatus(), &GitStatusModel::statusChanged, this, &PathBar::refreshGit);
    refreshSegments();
    refreshGit();
}

// The segments' tooltips isolate their paths for the language's direction.
void PathBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_segments->setSegments({}, QString());
        refreshSegments();
        refreshGit();
    }
    QWidget::changeEvent(event);
}

void PathBar::refreshSegments()
{
    m_segments->setSegments(m_view.location().pathBarSegments(), QString(),
                            m_view.location().pathBarTargetIsFolder());
}

void PathBar::refreshGit()
{
    const bool gitMissing = m_view.gitStatus().isGitMissing();
    m_gitMissing->setVisible(gitMissing);
    if (gitMissing)
        m_gitMissing->setText(
            Core::localizedText(QStringLiteral("Git がインストールされていません"),
                                QStringLiteral("Git is not installed")));
    const auto control = m_view.gitStatus().branchControl();
    m_branch->setVisible(control.has_value());
    m_ahead->setVisible(control && control->ahead);
    m_behind->setVisible(control && control->behind);
    if (!control)
        return;
    m_branch->setText(Core::plainButtonText(QStringLiteral("⎇ ") + control->branch));
    if (control->ahead) {
        m_ahead->setText(QStringLiteral("↑") + Core::numberText(*control->ahead));
        m_ahead->setToolTip(
            Core::localizedCount(QStringLiteral("未プッシュのコミットが {0} 件あります"),
                                 QStringLiteral("{0} commit not yet pushed"),
                                 QStringLiteral("{0} commits not yet pushed"), *control->ahead));
    }
    if (control->behind) {
        m_behind->setText(QStringLiteral("↓") + Core::numberText(*control->behind));
        m_behind->setToolTip(
            Core::localizedCount(QStringLiteral("リモートに未取り込みのコミットが {0} 件あります"),
                                 QStringLiteral("{0} commit not yet pulled"),
                                 QStringLiteral("{0} commits not yet pulled"), *control->behind));
    }
}

void PathBar::fillBranchMenu()
{
    QMenu *menu = m_branch->menu();
    menu->clear();
    const QStringList branches = m_view.gitStatus().otherLocalBranches();
    for (const QString &branch : branches)
        menu->addAction(
            Core::plainButtonText(Core::localizedText(QStringLiteral("切り替え: {0}"),
                                                      QStringLiteral("Switch to {0}"), branch)),
            this, [this, branch] { m_view.gitStatus().switchBranch(branch); });
    if (branches.isEmpty())
        menu->addAction(Core::localizedText(QStringLiteral("他のブランチはありません"),
                                            QStringLiteral("No other branches")))
            ->setEnabled(false);
    menu->addSeparator();
    menu->addAction(
        Core::localizedText(QStringLiteral("変更をコミット…"), QStringLiteral("Commit Changes…")),
        this, [this] { m_view.sheets().setCommitting(); });
}

} // namespace Browser::Ui
