/*
 * Builds the duplicate report's header and a DuplicatePanelModel for the tab's duplicate scope, or
 * the current folder when none is set. The scope combo box has two items: index 0 searches the
 * whole computer, index 1 the scope folder. Scope choices and the Rescan button go to the model,
 * and each changed signal runs refresh, which mirrors the model into the combo, the header's
 * status and the browser's list. The first scan starts only when the panel is first shown.
 */
#include "ui/duplicate_panel.h"

#include "ui/panel_header.h"

#include "browser/file_browser_view.h"
#include "core/localized_text.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace Commands::Ui {

DuplicatePanel::DuplicatePanel(Browser::FileBrowserView &view, const PanelServices &services,
                               QWidget *parent)
    : QWidget(parent), m_view(view),
      m_model(new DuplicatePanelModel(view.context().duplicateScope.value_or(view.currentFolder()),
                                      services.findDuplicates, services.runInBackground,
                                      services.readItem, this)),
      m_exists(services.exists)
{
    setObjectName(QStringLiteral("duplicatePanel"));
    // Fixed height keeps the header from stretching over the list below it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header());
    layout->addWidget(panelDivider());

    connect(m_model, &DuplicatePanelModel::changed, this, &DuplicatePanel::refresh);
    // The hidden-files setting is read at click time, so a rescan follows the browser's current
    // choice.
    connect(m_header.rescan, &QToolButton::clicked, this,
            [this] { m_model->startScan(m_view.showHidden()); });
    // activated fires only on a user's choice, so refresh setting the index does not loop back
    // into the model.
    connect(m_scope, &QComboBox::activated, this, [this](int index) {
        m_model->setSearchesWholeComputer(index == 0, m_view.showHidden());
    });
    // A copy trashed, moved or deleted from the report leaves it.
    if (m_exists)
        connect(&m_view, &Browser::FileBrowserView::filesChanged, m_model,
                [this] { m_model->dropMissing(m_exists); });
    refresh();
}

QWidget *DuplicatePanel::header()
{
    m_header = panelHeader(QStringLiteral("doc.on.doc"));
    m_scope = new QComboBox;
    m_scope->setObjectName(QStringLiteral("duplicateScope"));
    // Two empty items whose texts are filled by retranslate.
    m_scope->addItems({QString(), QString()});
    // The combo box goes right after the title in the header row.
    m_header.layout->insertWidget(m_header.layout->indexOf(m_header.title) + 1, m_scope);
    retranslate();
    return m_header.row;
}

void DuplicatePanel::retranslate()
{
    m_header.retranslate();
    m_header.title->setText(DuplicatePanelModel::title());
    m_scope->setToolTip(Core::localizedText(QStringLiteral("対象"), QStringLiteral("Scope")));
    m_scope->setItemText(0, DuplicatePanelModel::wholeComputerTitle());
    // The scope folder's title comes from the model, since it depends on the folder scanned.
    m_scope->setItemText(1, m_model->scopeTitle());
}

void DuplicatePanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The model's texts are remade before refresh so the summary shows in the new language.
        m_model->retranslate();
        refresh();
    }
    QWidget::changeEvent(event);
}

void DuplicatePanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Scans only once; later shows keep the existing report until Rescan.
    if (!m_model->hasScanned())
        m_model->startScan(m_view.showHidden());
}

void DuplicatePanel::refresh()
{
    const bool scanning = m_model->isScanning();
    m_scope->setCurrentIndex(m_model->searchesWholeComputer() ? 0 : 1);
    m_header.showScan(scanning, scanning ? DuplicatePanelModel::scanningText()
                                         : m_model->summary().value_or(QString()));
    // A new scan starts with nothing selected.
    if (scanning)
        m_view.selection().set({});
    // The browser's list is given the model's items on every change, including while scanning.
    m_view.setDuplicateResults(m_model->items());
}

} // namespace Commands::Ui
