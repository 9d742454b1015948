/*
 * Shows, over the window, a warning box whose text says why a custom action was refused, with
 * every label set to plain text, and opens it without blocking the caller; the box deletes itself
 * once closed.
 */
#include "ui/custom_action_alert.h"

#include "tools/custom_action_check.h"

#include <QLabel>
#include <QMessageBox>

namespace Window::Ui {

void showCustomActionRefusal(QWidget *window, const QString &actionName,
                             const Tools::CustomActionRefusal &refusal)
{
    auto *box = new QMessageBox(QMessageBox::Warning, actionName,
                                Tools::customActionRefusalText(actionName, refusal),
                                QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("customActionRefusal"));
    // The action's name and the file's are the user's text, never markup.
    box->setTextFormat(Qt::PlainText);
    // The main text is not the box's only label, so each of its child labels is set to plain text
    // as well.
    for (QLabel *label : box->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Modal to its window when there is one, else to the whole application.
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box->open();
}

} // namespace Window::Ui
