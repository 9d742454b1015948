#include "ui/custom_action_alert.h"

#include "core/localized_text.h"

#include <QLabel>
#include <QMessageBox>

namespace Window::Ui {

void showTooManyPathsAlert(QWidget *window, const QString &actionName)
{
    auto *box = new QMessageBox(
        QMessageBox::Warning, actionName,
        Core::localizedText(
            QStringLiteral("「{0}」は実行されませんでした。選択した項目が多すぎて、"
                           "一度にコマンドへ渡せません。項目を減らしてもう一度お試しください。"),
            QStringLiteral("“{0}” did not run: the selected items are too many to hand to a "
                           "command at once. Select fewer items and try again."),
            actionName),
        QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("tooManyPathsAlert"));
    // The action's name is the user's text, never markup.
    box->setTextFormat(Qt::PlainText);
    for (QLabel *label : box->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box->open();
}

} // namespace Window::Ui
