#include "ui/go_to_folder_dialog.h"

#include "core/localized_text.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Window::Ui {

GoToFolderDialog::GoToFolderDialog(QWidget *parent) : QDialog(parent), m_field(new QLineEdit)
{
    setObjectName(QStringLiteral("goToFolderDialog"));
    setWindowTitle(
        Core::localizedText(QStringLiteral("フォルダへ移動"), QStringLiteral("Go to Folder")));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle());
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(new QLabel(
        Core::localizedText(QStringLiteral("移動先のパスを入力してください（~ も使えます）"),
                            QStringLiteral("Enter the path to go to (~ is supported)."))));
    m_field->setPlaceholderText(QDir::homePath() + QStringLiteral("/Downloads"));
    m_field->setMinimumWidth(320);
    layout->addWidget(m_field);

    auto *buttons = new QDialogButtonBox;
    QPushButton *go =
        buttons->addButton(Core::localizedText(QStringLiteral("移動"), QStringLiteral("Go")),
                           QDialogButtonBox::AcceptRole);
    go->setDefault(true);
    buttons->addButton(Core::localizedText(QStringLiteral("キャンセル"), QStringLiteral("Cancel")),
                       QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString GoToFolderDialog::enteredPath() const
{
    return m_field->text();
}

} // namespace Window::Ui
