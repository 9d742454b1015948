/*
 * Implements the StandardSidebarDialogs methods with Qt modal dialogs. Each dialog is built on the
 * stack, run with exec() and reduced to a plain answer: an optional path or name, a bool, or a
 * pair of flags. Every visible string goes through a local helper that hands a Japanese and an
 * English version to Core::localizedText, which picks one of them. The image chooser's filter is
 * built at call time from the formats QImageReader reports, so it follows the image plugins that
 * are installed. The methods share no state, and each dialog lives only for the call that shows
 * it.
 */
#include "sidebar/sidebar_dialogs.h"

#include "core/localized_text.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace Sidebar {

namespace {

// Both literals are converted to QString before Core::localizedText chooses between them, so each
// call site keeps its two translations side by side.
QString text(const char16_t *ja, const char *en)
{
    return Core::localizedText(QString::fromUtf16(ja), QString::fromUtf8(en));
}

// Builds one pattern group from every format QImageReader reports. For example, the formats png
// and jpg give "(*.png *.jpg)". If no formats are reported, the result is "()".
QString imageFilter()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("(%1)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

std::optional<QString> StandardSidebarDialogs::chooseImage(QWidget *parent)
{
    QFileDialog dialog(parent, text(u"サイドバーのアイコンにする画像を選択してください",
                                    "Choose an image to use as the sidebar icon"));
    // ExistingFile lets the user pick exactly one file that is already on disk, so the returned
    // path never names a file still to be created.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(imageFilter());
    dialog.setLabelText(QFileDialog::Accept, text(u"選択", "Choose"));
    // A dialog that is accepted with nothing selected counts as a cancel. Callers therefore get
    // either nullopt or one path, and first() is only reached on a non-empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

RemovalAnswer StandardSidebarDialogs::confirmRemoval(QWidget *parent, const QString &question,
                                                     const QString &details)
{
    // NoButton leaves the box with only the two buttons added below. The question serves as both
    // the window title and the main text.
    QMessageBox box(QMessageBox::Warning, question, question, QMessageBox::NoButton, parent);
    box.setInformativeText(details);
    QPushButton *remove = box.addButton(text(u"解除", "Remove"), QMessageBox::AcceptRole);
    box.addButton(text(u"キャンセル", "Cancel"), QMessageBox::RejectRole);
    // The checkbox has no parent when it is made. setCheckBox hands it to the message box, which
    // owns it, so it is still alive when it is read after exec().
    auto *dontAsk = new QCheckBox(text(u"次回から表示しない", "Don't ask again"));
    box.setCheckBox(dontAsk);
    box.exec();
    // Only a click on Remove sets the first member. Cancel, Escape and closing the window all give
    // false there. The checkbox state is reported whatever ended the dialog, so "Don't ask again"
    // with Cancel is passed on too.
    return {box.clickedButton() == remove, dontAsk->isChecked()};
}

std::optional<QString> StandardSidebarDialogs::askCategoryName(QWidget *parent)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(text(u"カテゴリを追加", "Add Category"));
    dialog.setLabelText(text(u"カテゴリ名", "Category Name"));
    dialog.setOkButtonText(text(u"追加", "Add"));
    dialog.setCancelButtonText(text(u"キャンセル", "Cancel"));
    // The text is returned exactly as typed, so an empty or blank name can come back here. Callers
    // must trim or refuse it themselves.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

bool StandardSidebarDialogs::confirmDeleteCategory(QWidget *parent, const QString &question,
                                                   const QString &details)
{
    QMessageBox box(QMessageBox::Warning, question, question, QMessageBox::NoButton, parent);
    box.setInformativeText(details);
    // DestructiveRole marks Delete as destructive. The result is still decided only by comparing
    // the clicked button with this pointer.
    QPushButton *remove = box.addButton(text(u"削除", "Delete"), QMessageBox::DestructiveRole);
    box.addButton(text(u"キャンセル", "Cancel"), QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == remove;
}

SidebarDialogs::DisplayNameAnswer StandardSidebarDialogs::askDisplayName(QWidget *parent,
                                                                         const QString &current,
                                                                         const QString &details)
{
    // Built by hand because three outcomes are needed (change, reset, cancel) along with an
    // editable field prefilled with the current name.
    QDialog dialog(parent);
    dialog.setWindowTitle(text(u"表示名を変更", "Change Display Name"));
    // The layout is parented to the dialog, so every widget added to it is reparented into the
    // dialog and deleted with it when the function returns.
    auto *layout = new QVBoxLayout(&dialog);
    auto *message = new QLabel(details);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto *field = new QLineEdit(current);
    field->setPlaceholderText(text(u"表示名", "Display Name"));
    layout->addWidget(field);
    auto *buttons = new QDialogButtonBox;
    QPushButton *change = buttons->addButton(text(u"変更", "Change"), QDialogButtonBox::AcceptRole);
    QPushButton *reset =
        buttons->addButton(text(u"元に戻す", "Reset"), QDialogButtonBox::ResetRole);
    buttons->addButton(text(u"キャンセル", "Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // Only a button already inside the dialog can be its default: made default before,
    // the dialog would pick the first button laid out, Reset, and Return in the field
    // would throw the typed name away.
    change->setDefault(true);
    // Stays default-constructed when Cancel or the window's close button ends the dialog, and that
    // value is what the caller gets.
    DisplayNameAnswer answer;
    // One handler serves every button. The choice is recorded in answer and the dialog is ended
    // with done(0), so the dialog's own result code carries nothing. The by-reference captures
    // stay valid because the dialog, which is the connection's context, is destroyed before these
    // locals go out of scope.
    QObject::connect(buttons, &QDialogButtonBox::clicked, &dialog, [&](QAbstractButton *button) {
        if (button == change)
            answer = {DisplayNameChoice::Change, field->text()};
        else if (button == reset)
            answer = {DisplayNameChoice::Reset, {}};
        dialog.done(0);
    });
    dialog.exec();
    return answer;
}

} // namespace Sidebar
