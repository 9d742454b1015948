/*
 * Shows a folder's size report as a list under a header. FolderSizeRows exposes the model's scan
 * to a QListView without copying rows, and SizeRowDelegate paints each row's icon, name,
 * proportional bar and size straight from the scan. The panel rescans when the browser's current
 * folder changes, when first shown, and when the hidden-files setting differs from the last
 * scan's. Each changed signal from the model resets the rows and swaps the list for a "nothing to
 * show" label when needed. Selected rows become the browser's selection by path, activating a row
 * opens it, and a row's context menu offers the model's actions for that entry.
 */
#include "ui/folder_size_panel.h"

#include "ui/panel_header.h"

#include "browser/file_browser_view.h"
#include "core/byte_count.h"
#include "core/isolated_text.h"
#include "core/localized_text.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace Commands::Ui {

namespace {

// Row layout sizes in pixels, shared by paint and sizeHint.
constexpr int spacing = 8;
constexpr int barWidth = 120;
constexpr int barHeight = 6;
constexpr int sizeColumnWidth = 80;
constexpr int iconSize = 16;

// One row: icon, name, bar and size, painted from the model's entry.
class SizeRowDelegate : public QStyledItemDelegate
{
public:
    using KindIcon = std::function<QIcon(const QString &fileName, bool isDirectory)>;

    SizeRowDelegate(const FolderSizePanelModel &model, KindIcon kindIcon, QObject *parent)
        : QStyledItemDelegate(parent), m_model(model), m_kindIcon(std::move(kindIcon))
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const qsizetype row = index.row();
        // A row outside the current scan paints nothing, guarding against a view still holding
        // rows from a replaced scan.
        if (row < 0 || row >= m_model.results().size())
            return;
        const Core::FolderSizeScan &scan = m_model.results();
        QStyleOptionViewItem look = option;
        initStyleOption(&look, index);
        // Text and icon are cleared so the style draws only the background and selection; the
        // delegate paints the rest itself.
        look.text.clear();
        look.icon = QIcon();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &look, painter, widget);

        painter->save();
        // Content area: spacing in from each side and 2 pixels from top and bottom.
        const QRect area = option.rect.adjusted(spacing, 2, -spacing, -2);
        const QRect iconRect(area.left(), area.center().y() - iconSize / 2, iconSize, iconSize);
        iconFor(scan, row).paint(painter, iconRect);
        // The size column ends exactly at the area's right edge: its left is right() minus 80 plus
        // 1.
        const QRect sizeRect(area.right() - sizeColumnWidth + 1, area.top(), sizeColumnWidth,
                             area.height());
        // The bar sits one spacing left of the size column, centred vertically: with height 6 its
        // top is the centre minus 3.
        const QRect barRect(sizeRect.left() - spacing - barWidth, area.center().y() - barHeight / 2,
                            barWidth, barHeight);
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &palette = option.palette;
        const QColor secondary = selected ? palette.color(QPalette::HighlightedText)
                                          : palette.color(QPalette::PlaceholderText);
        // In a selected row the fill uses the highlighted-text colour so it stays visible on the
        // highlight background.
        paintBar(painter, barRect, scan.sizeAt(row), secondary, palette.color(QPalette::Highlight),
                 selected ? palette.color(QPalette::HighlightedText)
                          : palette.color(QPalette::Highlight));

        painter->setPen(secondary);
        painter->drawText(sizeRect, Qt::AlignRight | Qt::AlignVCenter,
                          Core::formatByteCount(scan.sizeAt(row)));
        // The name gets whatever width is left between the icon and the bar, less one spacing on
        // each side.
        const QRect nameRect(iconRect.right() + 1 + spacing, area.top(),
                             barRect.left() - spacing - iconRect.right() - 1 - spacing,
                             area.height());
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // Eliding in the middle keeps both the start of the name and its ending.
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(Core::shownName(scan.name(row)),
                                                        Qt::ElideMiddle, nameRect.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Width is bar plus size column plus 200 for the name; height is the taller of icon and
        // text plus 6.
        return {barWidth + sizeColumnWidth + 200, qMax(iconSize, option.fontMetrics.height()) + 6};
    }

private:
    void paintBar(QPainter *painter, const QRectF &bar, qint64 size, const QColor &track,
                  const QColor &, const QColor &fill) const
    {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        QColor faint = track;
        // The track is the secondary colour at 15% opacity, drawn under the fill.
        faint.setAlphaF(0.15f);
        // A radius of half the height gives the bar round ends.
        const qreal radius = bar.height() / 2;
        painter->setBrush(faint);
        painter->drawRoundedRect(bar, radius, radius);
        const double share = FolderSizePanelModel::barShare(size, m_model.barScale());
        const double filled = FolderSizePanelModel::filledWidth(share, bar.width());
        // A zero share leaves only the empty track.
        if (filled <= 0)
            return;
        painter->setBrush(fill);
        // The width is clamped to the track, since the minimum width or a share above 1 could
        // exceed it.
        painter->drawRoundedRect(
            QRectF(bar.left(), bar.top(), qMin(filled, bar.width()), bar.height()), radius, radius);
    }

    // By the name, never the path: the name's ending tells the kind, and a name that is
    // not text keeps its ending in the decoded name.
    QIcon iconFor(const Core::FolderSizeScan &scan, qsizetype row) const
    {
        const bool isDirectory = scan.isDirectory(row);
        // Without a kind-icon service, the style's generic folder or file icon is used, uncached.
        if (!m_kindIcon) {
            return QApplication::style()->standardIcon(isDirectory ? QStyle::SP_DirIcon
                                                                   : QStyle::SP_FileIcon);
        }
        const QString path = scan.path(row);
        // Icons are cached per path, and paint is const, hence the mutable hash; entries are never
        // removed here.
        auto found = m_icons.constFind(path);
        if (found != m_icons.constEnd())
            return *found;
        const QIcon icon = m_kindIcon(scan.name(row), isDirectory);
        m_icons.insert(path, icon);
        return icon;
    }

    const FolderSizePanelModel &m_model;
    KindIcon m_kindIcon;
    mutable QHash<QString, QIcon> m_icons;
};

// Builds a browser item from a scan entry: its id serves as path, and its name as both name and
// file name.
Core::FileItem itemOf(const Core::FolderSizeEntry &entry)
{
    Core::FileItem::Fields fields;
    fields.path = entry.id;
    fields.fileName = fields.name = entry.name;
    fields.isDirectory = entry.isDirectory;
    fields.size = entry.size;
    return Core::FileItem(std::move(fields));
}

} // namespace

// The list's rows: one per measured item, with nothing kept per row, since a folder may
// hold millions of items; the delegate paints each from the scan.
class FolderSizeRows : public QAbstractListModel
{
public:
    FolderSizeRows(const FolderSizePanelModel &model, QObject *parent)
        : QAbstractListModel(parent), m_model(model)
    {
    }

    int rowCount(const QModelIndex &parent) const override
    {
        // A flat list: no row has children.
        return parent.isValid() ? 0 : int(m_model.results().size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only the display role is answered; a row past the scan's end gives an empty value.
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount({}))
            return {};
        return Core::shownName(m_model.results().name(index.row()));
    }

    // The scan was replaced: every row may differ.
    void reset()
    {
        // Nothing is changed between begin and end: the data already lives in the model, and the
        // reset only tells the view to reread it.
        beginResetModel();
        endResetModel();
    }

private:
    const FolderSizePanelModel &m_model;
};

FolderSizePanel::FolderSizePanel(Browser::FileBrowserView &view, const PanelServices &services,
                                 QWidget *parent)
    : QWidget(parent), m_view(view), m_services(services),
      m_model(new FolderSizePanelModel(services.scanFolder, services.runInBackground, this))
{
    setObjectName(QStringLiteral("folderSizePanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header());
    layout->addWidget(panelDivider());
    m_rows = new FolderSizeRows(*m_model, this);
    m_list = new QListView;
    m_list->setModel(m_rows);
    m_list->setObjectName(QStringLiteral("folderSizeList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setItemDelegate(new SizeRowDelegate(*m_model, services.kindIcon, m_list));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Uniform sizes let the view skip measuring each row, which matters for a list of millions of
    // rows.
    m_list->setUniformItemSizes(true);
    layout->addWidget(m_list, 1);
    m_nothing = new QLabel;
    m_nothing->setAlignment(Qt::AlignCenter);
    m_nothing->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_nothing, 1);
    // Focus given to the panel goes to the list, so keyboard navigation works at once.
    setFocusProxy(m_list);
    retranslate();

    connect(m_model, &FolderSizePanelModel::changed, this, &FolderSizePanel::refresh);
    connect(m_header.rescan, &QToolButton::clicked, m_model, &FolderSizePanelModel::rescan);
    connect(m_list, &QListView::activated, this,
            [this](const QModelIndex &index) { activate(index.row()); });
    connect(m_list, &QWidget::customContextMenuRequested, this, &FolderSizePanel::showRowMenu);
    // The browser's selection is set to the selected rows' paths, so its commands act on them.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        QSet<QString> ids;
        for (const QModelIndex &index : m_list->selectionModel()->selectedRows())
            ids.insert(m_model->results().path(index.row()));
        m_view.selection().set(ids);
    });
    connect(&m_view, &Browser::FileBrowserView::currentFolderChanged, this,
            &FolderSizePanel::scanShownFolder);
    // The hidden-files setting is applied by the browser's relisting; its items follow it.
    connect(&m_view, &Browser::FileBrowserView::itemsChanged, this, [this] {
        // Only after a first scan; before that, showEvent starts one with the current setting.
        if (m_model->hasScanned() && m_model->showHidden() != m_view.showHidden())
            scanShownFolder();
    });
    refresh();
}

QWidget *FolderSizePanel::header()
{
    m_header = panelHeader(QStringLiteral("chart.pie"));
    return m_header.row;
}

void FolderSizePanel::retranslate()
{
    m_header.retranslate();
    m_nothing->setText(Core::localizedText(QStringLiteral("表示できる項目がありません"),
                                           QStringLiteral("Nothing to show")));
}

void FolderSizePanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        refresh();
    }
    QWidget::changeEvent(event);
}

void FolderSizePanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_model->hasScanned())
        scanShownFolder();
}

void FolderSizePanel::scanShownFolder()
{
    m_model->startScan(m_view.currentFolder(), m_view.showHidden());
}

void FolderSizePanel::refresh()
{
    m_header.title->setText(m_model->title());
    m_header.showScan(m_model->isScanning(), m_model->statusText());
    // Every change resets the rows, since the scan may have been replaced whole.
    m_rows->reset();
    m_list->setVisible(!m_model->showsNothingToShow());
    m_nothing->setVisible(m_model->showsNothingToShow());
}

void FolderSizePanel::activate(int row)
{
    if (row < 0 || row >= m_model->results().size())
        return;
    // Holding Ctrl opens the item in a new tab.
    const bool newTab = QApplication::keyboardModifiers() & Qt::ControlModifier;
    m_view.commands().open(itemOf(m_model->results().entry(row)), newTab);
}

void FolderSizePanel::showRowMenu(const QPoint &position)
{
    // A click outside any row gives an invalid index, row -1, and no menu.
    const int row = m_list->indexAt(position).row();
    if (row < 0 || row >= m_model->results().size())
        return;
    // The entry is copied into each action, so it still holds after the scan is replaced while the
    // menu is open.
    const Core::FolderSizeEntry entry = m_model->results().entry(row);
    QMenu menu(this);
    for (const FolderSizePanelModel::EntryAction action :
         FolderSizePanelModel::entryActions(entry)) {
        menu.addAction(FolderSizePanelModel::actionTitle(action), this, [this, action, entry] {
            switch (action) {
            case FolderSizePanelModel::EntryAction::AnalyzeFolder:
                // Navigating the browser emits currentFolderChanged, which scans the new folder.
                m_view.setCurrentFolder(entry.id);
                break;
            case FolderSizePanelModel::EntryAction::Reveal:
                // Reveal is optional among the services and does nothing when absent.
                if (m_services.reveal)
                    m_services.reveal({entry.id});
                break;
            case FolderSizePanelModel::EntryAction::CopyPath:
                QGuiApplication::clipboard()->setText(entry.id);
                break;
            }
        });
    }
    // exec blocks until the menu closes, so the menu can live on the stack.
    menu.exec(m_list->viewport()->mapToGlobal(position));
}

} // namespace Commands::Ui
