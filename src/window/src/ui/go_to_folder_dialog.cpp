/*
 * Builds the Go to Folder prompt and explains, below its path field, why an entry was refused. The
 * constructor stacks a bold title, a hint, the field, a hidden problem line and the Go and Cancel
 * buttons. After the dialog is accepted, enteredPath reads the field as typed. showMissingFolder
 * puts a refused entry back and makes the problem line visible, with its text from
 * missingFolderText.
 */
#include "ui/go_to_folder_dialog.h"

#include "core/isolated_text.h"
#include "core/localized_text.h"

#include <QColor>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Window::Ui {

GoToFolderDialog::GoToFolderDialog(QWidget *parent)
    : QDialog(parent), m_field(new QLineEdit), m_problem(new QLabel)
{
    setObjectName(QStringLiteral("goToFolderDialog"));
    setWindowTitle(
        Core::localizedText(QStringLiteral("フォルダへ移動"), QStringLiteral("Go to Folder")));
    auto *layout = new QVBoxLayout(this);
    // The title repeats the window title, so it has to be made after setWindowTitle.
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
    m_problem->setObjectName(QStringLiteral("goToFolderProblem"));
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);
    // The label draws its text in the BrightText role, and its own palette gives that role a fixed
    // warning colour, so no other widget changes.
    m_problem->setForegroundRole(QPalette::BrightText);
    QPalette warning = m_problem->palette();
    warning.setColor(QPalette::BrightText, QColor(0xd7, 0x3a, 0x2f));
    m_problem->setPalette(warning);
    // Kept hidden until showMissingFolder, so the layout gives it no room before then.
    m_problem->hide();
    layout->addWidget(m_problem);

    auto *buttons = new QDialogButtonBox;
    QPushButton *go =
        buttons->addButton(Core::localizedText(QStringLiteral("移動"), QStringLiteral("Go")),
                           QDialogButtonBox::AcceptRole);
    // As the default button, Go is pressed by Return in the field.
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

void GoToFolderDialog::showMissingFolder(const QString &entered)
{
    m_field->setText(entered);
    // With the whole entry selected, the first key typed replaces it.
    m_field->selectAll();
    m_problem->setText(missingFolderText(entered));
    m_problem->show();
}

QString GoToFolderDialog::missingFolderText(const QString &entered)
{
    // The entry is trimmed and passed through singleLineText and isolatedPath before it is put
    // into the sentence.
    return Core::localizedText(QStringLiteral("「{0}」というフォルダはありません。"),
                               QStringLiteral("There is no folder at “{0}”."),
                               Core::isolatedPath(Core::singleLineText(entered.trimmed())));
}

} // namespace Window::Ui
