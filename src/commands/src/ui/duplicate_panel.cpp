#include "ui/duplicate_panel.h"

#include "ui/panel_header.h"

#include "browser/file_browser_view.h"
#include "core/byte_count.h"
#include "core/isolated_text.h"
#include "core/localized_text.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Commands::Ui {

namespace {

enum Column
{
    NameColumn,
    SizeColumn
};

} // namespace

DuplicatePanel::DuplicatePanel(Browser::FileBrowserView &view, const PanelServices &services,
                               QWidget *parent)
    : QWidget(parent), m_view(view), m_services(services),
      m_model(new DuplicatePanelModel(view.context().duplicateScope.value_or(view.currentFolder()),
                                      services.findDuplicates, services.runInBackground, this))
{
    setObjectName(QStringLiteral("duplicatePanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header());
    layout->addWidget(panelDivider());
    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("duplicateList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setHeaderLabels(
        {Core::localizedText(QStringLiteral("名前"), QStringLiteral("Name")),
         Core::localizedText(QStringLiteral("サイズ"), QStringLiteral("Size"))});
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(SizeColumn, QHeaderView::ResizeToContents);
    layout->addWidget(m_list, 1);
    setFocusProxy(m_list);

    connect(m_model, &DuplicatePanelModel::changed, this, &DuplicatePanel::refresh);
    connect(m_header.rescan, &QToolButton::clicked, this,
            [this] { m_model->startScan(m_view.showHidden()); });
    connect(m_scope, &QComboBox::activated, this, [this](int index) {
        m_model->setSearchesWholeComputer(index == 0, m_view.showHidden());
    });
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        const qsizetype row = m_list->indexOfTopLevelItem(item);
        if (row < 0 || row >= m_model->rows().size())
            return;
        Core::FileItem::Fields fields;
        fields.path = m_model->rows().at(row).path;
        fields.fileName = fields.name = fields.path.section(QLatin1Char('/'), -1);
        m_view.commands().open(Core::FileItem(std::move(fields)), false);
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, &DuplicatePanel::showRowMenu);
    refresh();
}

QWidget *DuplicatePanel::header()
{
    m_header = panelHeader(QStringLiteral("doc.on.doc"));
    m_header.title->setText(DuplicatePanelModel::title());
    m_scope = new QComboBox;
    m_scope->setObjectName(QStringLiteral("duplicateScope"));
    m_scope->setToolTip(Core::localizedText(QStringLiteral("対象"), QStringLiteral("Scope")));
    m_scope->addItem(DuplicatePanelModel::wholeComputerTitle());
    m_scope->addItem(m_model->scopeTitle());
    m_header.layout->insertWidget(m_header.layout->indexOf(m_header.title) + 1, m_scope);
    return m_header.row;
}

void DuplicatePanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_model->hasScanned())
        m_model->startScan(m_view.showHidden());
}

void DuplicatePanel::refresh()
{
    const bool scanning = m_model->isScanning();
    m_scope->setCurrentIndex(m_model->searchesWholeComputer() ? 0 : 1);
    m_header.showScan(scanning, scanning ? DuplicatePanelModel::scanningText()
                                         : m_model->summary().value_or(QString()));
    m_list->clear();
    QList<QTreeWidgetItem *> items;
    const QPalette palette = m_list->palette();
    for (const DuplicateRow &row : m_model->rows()) {
        auto *item = new QTreeWidgetItem(
            {Core::isolatedPath(row.displayPath), Core::formatByteCount(row.size)});
        item->setToolTip(NameColumn, Core::isolatedPath(row.path));
        item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        // Every other group on a shaded ground, so that the groups stand apart.
        if (row.group % 2)
            for (const int column : {NameColumn, SizeColumn})
                item->setBackground(column, palette.alternateBase());
        items.append(item);
    }
    m_list->addTopLevelItems(items);
}

void DuplicatePanel::showRowMenu(const QPoint &position)
{
    const qsizetype row = m_list->indexOfTopLevelItem(m_list->itemAt(position));
    if (row < 0 || row >= m_model->rows().size())
        return;
    const QString path = m_model->rows().at(row).path;
    QMenu menu(this);
    menu.addAction(FolderSizePanelModel::actionTitle(FolderSizePanelModel::EntryAction::Reveal),
                   this, [this, path] {
                       if (m_services.reveal)
                           m_services.reveal({path});
                   });
    menu.addAction(FolderSizePanelModel::actionTitle(FolderSizePanelModel::EntryAction::CopyPath),
                   this, [path] { QGuiApplication::clipboard()->setText(path); });
    menu.exec(m_list->viewport()->mapToGlobal(position));
}

} // namespace Commands::Ui
