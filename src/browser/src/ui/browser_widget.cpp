#include "ui/browser_widget.h"

#include "browser/browser_widget.h"

#include "browser/file_clipboard.h"
#include "browser/folder_search.h"
#include "browser/item_actions.h"
#include "core/isolated_text.h"
#include "core/localized_text.h"
#include "ui/browser_dialogs.h"
#include "ui/column_view.h"
#include "ui/file_list_table.h"
#include "ui/gallery.h"
#include "ui/icon_grid.h"
#include "ui/icon_grid_model.h"
#include "ui/outline_view.h"
#include "ui/path_bar.h"
#include "ui/plain_text.h"
#include "ui/rename_field.h"
#include "ui/save_search_alert.h"
#include "ui/search_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace Browser::Ui {

QWidget *makeBrowserWidget(BrowserContext context, BrowserServices services, QWidget *parent)
{
    return new BrowserWidget(std::move(context), std::move(services), parent);
}

bool revealInBrowser(QWidget *browser, const QStringList &paths, bool showInfo,
                     const QString &notice)
{
    auto *widget = qobject_cast<BrowserWidget *>(browser);
    if (!widget)
        return false;
    widget->view().reveal(paths, showInfo, notice);
    return true;
}

namespace {

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

QLabel *barLabel(const QString &name)
{
    auto *label = plainLabel();
    label->setObjectName(name);
    label->setContentsMargins(8, 3, 8, 3);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

void ViewModeHost::addView(Core::ViewMode mode, ViewMaker make)
{
    m_makers.insert(mode, std::move(make));
}

QWidget *ViewModeHost::view(Core::ViewMode mode)
{
    if (QWidget *made = m_views.value(mode))
        return made;
    const auto maker = m_makers.constFind(mode);
    if (maker == m_makers.cend())
        return nullptr;
    QWidget *made = (*maker)();
    m_makers.erase(maker);
    m_views.insert(mode, made);
    addWidget(made);
    return made;
}

// The keyboard follows the shown view: focusing the host (or the browser) focuses it,
// and a view that had the focus hands it on to the next.
void ViewModeHost::showMode(Core::ViewMode mode)
{
    QWidget *shown = view(mode);
    if (!shown)
        shown = view(Core::ViewMode::List);
    if (!shown)
        return;
    QWidget *before = currentWidget();
    const bool hadFocus = before && (before == QApplication::focusWidget() ||
                                     before->isAncestorOf(QApplication::focusWidget()));
    setFocusProxy(shown);
    if (shown == before)
        return;
    setCurrentWidget(shown);
    if (hadFocus)
        shown->setFocus();
}

bool ViewModeHost::holds(const QWidget *widget) const
{
    const QWidget *shown = currentWidget();
    return shown && widget && (widget == shown || shown->isAncestorOf(widget));
}

BrowserWidget::BrowserWidget(BrowserContext context, BrowserServices services, QWidget *parent)
    : QWidget(parent), m_view(new FileBrowserView(std::move(context), services, this))
{
    setObjectName(QStringLiteral("browser"));
    // The folder is read while the widgets are made; Git is asked once it is shown.
    m_view->listAhead();
    m_view->askGitOncePainted();
    buildLayout(services);
    new BrowserDialogs(*m_view, this);
    new SaveSearchAlert(m_view->search(), this);
    connectView();
    refreshLocation();
    refreshStatus();
    refreshBars();
    refreshFollowButton();
}

BrowserWidget::~BrowserWidget()
{
    m_view->disappear();
}

void BrowserWidget::buildLayout(const BrowserServices &services)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(locationRow());
    layout->addWidget(divider());
    m_content = new ViewModeHost;
    m_content->setObjectName(QStringLiteral("browserContent"));
    addModeViews(services);
    m_content->showMode(m_view->modes().contentViewMode());
    setFocusProxy(m_content);
    layout->addWidget(m_content, 1);
    addPanels(services);
    m_pathBarDivider = divider();
    layout->addWidget(m_pathBarDivider);
    m_pathBar = new PathBar(*m_view, services.fileIcons);
    layout->addWidget(m_pathBar);
    m_statusDivider = divider();
    layout->addWidget(m_statusDivider);
    layout->addWidget(statusRow());
}

// The counts, or a notice, which may be long enough to wrap and may offer to delete
// what could not go to the Trash.
QWidget *BrowserWidget::statusRow()
{
    m_statusRow = new QWidget;
    auto *row = new QHBoxLayout(m_statusRow);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(0);
    m_status = barLabel(QStringLiteral("browserStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    row->addWidget(m_status, 1);
    m_deleteOffer = new QPushButton;
    m_deleteOffer->setObjectName(QStringLiteral("browserDeleteOffer"));
    m_deleteOffer->setVisible(false);
    connect(m_deleteOffer, &QPushButton::clicked, this,
            [this] { m_view->actions().files().deleteOffered(); });
    row->addWidget(m_deleteOffer);
    return m_statusRow;
}

// One widget per view mode, each made when its mode is first shown.
void BrowserWidget::addModeViews(const BrowserServices &services)
{
    auto *pictures = new ItemPicturesModel(*m_view, services.thumbnailer, services.fileIcons, this);
    FileBrowserView &view = *m_view;
    m_content->addView(Core::ViewMode::List, [&view, pictures] {
        auto *table = new OutlineView(view);
        table->setPictures(pictures);
        return table;
    });
    m_content->addView(Core::ViewMode::Column,
                       [&view, pictures] { return new ColumnView(view, *pictures); });
    m_content->addView(Core::ViewMode::Icon,
                       [&view, pictures] { return new IconGrid(view, *pictures); });
    m_content->addView(Core::ViewMode::Gallery,
                       [&view, pictures] { return new Gallery(view, *pictures); });
}

// The panels of a scoped tab sit beside the listing: the folder sizes in its place, the
// duplicate report's header above it.
void BrowserWidget::addPanels(const BrowserServices &services)
{
    for (const BrowserPanel panel : {BrowserPanel::FolderSizes, BrowserPanel::Duplicates}) {
        const bool scoped = panel == BrowserPanel::FolderSizes
                                ? m_view->context().folderSizeScope.has_value()
                                : m_view->context().duplicateScope.has_value();
        const PanelMaker maker = services.panels.value(panel);
        if (!scoped || !maker)
            continue;
        QWidget *widget = maker(*m_view, this);
        widget->hide();
        auto *box = static_cast<QBoxLayout *>(layout());
        if (panel == BrowserPanel::Duplicates)
            box->insertWidget(box->indexOf(m_content), widget);
        else
            box->insertWidget(box->indexOf(m_content) + 1, widget, 1);
        m_panels.insert(panel, widget);
    }
    refreshPanel();
}

void BrowserWidget::refreshPanel()
{
    if (m_panels.isEmpty())
        return;
    const std::optional<BrowserPanel> shown = m_view->shownPanel();
    QWidget *panel = shown ? m_panels.value(*shown) : nullptr;
    for (QWidget *widget : std::as_const(m_panels))
        widget->setVisible(widget == panel);
    const bool replacesListing = shown == BrowserPanel::FolderSizes;
    m_content->setVisible(!replacesListing);
    m_content->showMode(m_view->modes().contentViewMode());
    setFocusProxy(replacesListing ? panel : static_cast<QWidget *>(m_content));
}

// The breadcrumb, scrolled when wider than the window, the button that follows the
// terminal to its folder, and the search field.
QWidget *BrowserWidget::locationRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_location = new BreadcrumbArea;
    m_location->row()->setObjectName(QStringLiteral("browserLocation"));
    connect(m_location->row(), &PathSegmentRow::activated, m_view,
            &FileBrowserView::setCurrentFolder);
    layout->addWidget(m_location, 1);
    m_follow = new FollowTerminalButton;
    connect(m_follow, &QToolButton::clicked, this, [this] {
        if (const auto folder = m_view->location().followTerminalFolder())
            m_view->location().followTerminal(*folder);
    });
    layout->addWidget(m_follow);
    auto *search = new SearchBar(m_view->search());
    connect(search, &SearchBar::dismissed, this, [this] {
        if (QWidget *shown = m_content->currentWidget())
            shown->setFocus();
    });
    layout->addWidget(search);
    return row;
}

void BrowserWidget::connectView()
{
    connect(&m_view->modes(), &BrowserModes::viewModeChanged, this,
            [this] { m_content->showMode(m_view->modes().contentViewMode()); });
    connect(m_view, &FileBrowserView::currentFolderChanged, this, &BrowserWidget::refreshLocation);
    connect(m_view, &FileBrowserView::currentFolderChanged, this, &BrowserWidget::refreshPanel);
    connect(m_view, &FileBrowserView::itemsChanged, this, &BrowserWidget::refreshStatus);
    connect(&m_view->selection(), &SelectionModel::changed, this, &BrowserWidget::refreshStatus);
    connect(&m_view->listing(), &BrowserListing::freeSpaceChanged, this,
            &BrowserWidget::refreshStatus);
    connect(&m_view->location(), &BrowserLocation::barsChanged, this, &BrowserWidget::refreshBars);
    connect(&m_view->location(), &BrowserLocation::noticeChanged, this, [this] {
        refreshStatus();
        refreshBars();
    });
    connect(&m_view->location(), &BrowserLocation::followTerminalChanged, this,
            &BrowserWidget::refreshFollowButton);
    connect(m_view, &FileBrowserView::currentFolderChanged, this,
            &BrowserWidget::refreshFollowButton);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive)
                    m_view->applicationBecameInactive();
                else if (isVisible())
                    m_view->applicationBecameActive();
            });
    connect(m_view, &FileBrowserView::clipboardWritten, this,
            [](QMimeData *contents) { QGuiApplication::clipboard()->setMimeData(contents); });
    connect(m_view, &FileBrowserView::pasteRequested, this, [this] {
        m_view->actions().files().paste(QGuiApplication::clipboard()->mimeData(),
                                        m_view->currentFolder());
    });
    // A cut is used up by its paste, unless something else was put on the clipboard
    // while the items moved.
    connect(m_view, &FileBrowserView::cutItemsMoved, this, [](const QList<QUrl> &urls) {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (FileClipboard::isCut(clipboard->mimeData()) &&
            FileClipboard::fileUrls(clipboard->mimeData()) == urls)
            clipboard->clear();
    });
    // The list takes the keyboard back unless the user types in a field. A rename field
    // that has ended no longer counts, though it goes only later: the first key after
    // its Return must reach its command, not the field.
    connect(m_view, &FileBrowserView::focusFileListRequested, this, [this] {
        QTimer::singleShot(0, m_content, [content = m_content] {
            QWidget *focus = QApplication::focusWidget();
            const auto *renaming = qobject_cast<RenameField *>(focus);
            const bool typing =
                qobject_cast<QLineEdit *>(focus) && !(renaming && renaming->isFinished());
            if (!typing && content->currentWidget())
                content->currentWidget()->setFocus();
        });
    });
}

void BrowserWidget::refreshLocation()
{
    m_location->setFolders(m_view->location().breadcrumbFolders());
}

void BrowserWidget::refreshStatus()
{
    m_status->setText(m_view->location().statusBarText());
    // The whole text on demand: a notice shortens long names, and the details list every
    // item that failed. Names are no markup.
    const BrowserLocation &location = m_view->location();
    m_status->setToolTip(Core::plainToolTip(
        location.noticeDetails().isEmpty() ? location.notice() : location.noticeDetails()));
    m_deleteOffer->setText(
        Core::localizedText(QStringLiteral("すぐに削除…"), QStringLiteral("Delete Immediately…")));
    m_deleteOffer->setVisible(!m_view->location().deleteOffer().isEmpty());
}

// The Git control sits in the path bar, so it goes with it.
void BrowserWidget::refreshBars()
{
    const bool pathBar = m_view->location().showPathBar();
    m_pathBarDivider->setVisible(pathBar);
    m_pathBar->setVisible(pathBar);
    const bool statusBar = m_view->location().showStatusBar();
    m_statusDivider->setVisible(statusBar);
    m_statusRow->setVisible(statusBar);
}

void BrowserWidget::refreshFollowButton()
{
    m_follow->setFolder(m_view->location().followTerminalFolder());
}

void BrowserWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_view->setWindow(window());
    m_view->appear();
}

void BrowserWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_view->disappear();
}

// A browser moved into another window acts for that window from then on.
bool BrowserWidget::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange && isVisible())
        m_view->setWindow(window());
    // The status text and the kinds of the listed items are made in the language of the
    // moment; a new one tells them anew.
    if (event->type() == QEvent::LanguageChange) {
        refreshStatus();
        m_view->reload(true);
    }
    const bool handled = QWidget::event(event);
    // Told once the paint is on the screen.
    if (event->type() == QEvent::Paint && !std::exchange(m_painted, true))
        QMetaObject::invokeMethod(m_view, &FileBrowserView::painted, Qt::QueuedConnection);
    return handled;
}

} // namespace Browser::Ui
