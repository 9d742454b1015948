#pragma once

#include "commands/browser_panels.h"
#include "commands/duplicate_panel_model.h"
#include "ui/panel_header.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QTreeWidget;

namespace Browser {
class FileBrowserView;
}

namespace Commands::Ui {

// The duplicate report shown in place of a duplicate-finder tab's listing while the tab
// shows its scope folder: a header with the scope choice, the progress or summary and a
// Rescan button, and the files of each group one after another. Owned by the browser
// widget.
class DuplicatePanel : public QWidget
{
    Q_OBJECT
public:
    DuplicatePanel(Browser::FileBrowserView &view, const PanelServices &services,
                   QWidget *parent = nullptr);

    DuplicatePanelModel &model() { return *m_model; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *header();
    void refresh();
    void showRowMenu(const QPoint &position);

    Browser::FileBrowserView &m_view;
    PanelServices m_services;
    DuplicatePanelModel *m_model;
    PanelHeader m_header;
    QComboBox *m_scope = nullptr;
    QTreeWidget *m_list = nullptr;
};

} // namespace Commands::Ui
