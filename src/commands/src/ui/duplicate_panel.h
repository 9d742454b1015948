#pragma once

#include "commands/browser_panels.h"
#include "commands/duplicate_panel_model.h"
#include "ui/panel_header.h"

#include <QWidget>

class QComboBox;

namespace Browser {
class FileBrowserView;
}

namespace Commands::Ui {

// The header of the duplicate report, shown above the browser's list table while a
// duplicate-finder tab shows its scope folder: the scope choice, the progress or summary
// and a Rescan button, with a divider under them. The report's files go to the browser,
// whose list shows them with its selection, opening, dragging and item menu. Owned by
// the browser widget.
class DuplicatePanel : public QWidget
{
    Q_OBJECT
public:
    DuplicatePanel(Browser::FileBrowserView &view, const PanelServices &services,
                   QWidget *parent = nullptr);

    DuplicatePanelModel &model() { return *m_model; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *header();
    // The texts made in the language of the moment, made again for a new one.
    void retranslate();
    void refresh();

    Browser::FileBrowserView &m_view;
    DuplicatePanelModel *m_model;
    DuplicatePanelModel::Exists m_exists;
    PanelHeader m_header;
    QComboBox *m_scope = nullptr;
};

} // namespace Commands::Ui
