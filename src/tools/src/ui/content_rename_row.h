#pragma once

#include <QFrame>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace Tools {
class ContentRenameModel;
}

namespace Tools::Ui {

// One proposal of the rename-and-file sheet: its switch, the current name, the new name
// and the destination, each edit going straight to the model.
class RenameProposalRow : public QFrame
{
    Q_OBJECT
public:
    RenameProposalRow(ContentRenameModel &model, int index, QWidget *parent = nullptr);

    // Shows the proposal as the model now holds it.
    void refresh();
    // Offers the model's current candidates as destinations.
    void refreshDestinations();

protected:
    void changeEvent(QEvent *event) override;

private:
    ContentRenameModel &m_model;
    int m_index;
    QCheckBox *m_enabled;
    QLabel *m_currentName;
    QLineEdit *m_newName;
    QLabel *m_badgeSymbol;
    QLabel *m_badge;
    QLabel *m_folderSymbol;
    QComboBox *m_destination;
};

} // namespace Tools::Ui
