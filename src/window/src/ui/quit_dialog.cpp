#include "ui/quit_dialog.h"

#include "app/quit_question.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

namespace Window::Ui {

bool askToQuit(QWidget *over, const App::QuitQuestion &question, Core::UserDefaults &defaults)
{
    QMessageBox box(QMessageBox::Warning, question.title, question.title, QMessageBox::NoButton,
                    over);
    box.setObjectName(QStringLiteral("quitQuestion"));
    box.setTextFormat(Qt::PlainText);
    // Program and folder names are the user's data, never markup: the informative text
    // is made as markup here, with every text of it escaped.
    box.setInformativeText(
        QStringLiteral("<p>%1</p><p>%2</p>")
            .arg(question.text.toHtmlEscaped(), question.programs.toHtmlEscaped().replace(
                                                    QLatin1Char('\n'), QStringLiteral("<br>"))));
    QPushButton *quit = box.addButton(App::QuitQuestion::quitButton(), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(App::QuitQuestion::cancelButton(), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    auto *dontAsk = new QCheckBox(App::QuitQuestion::dontAskAgain());
    box.setCheckBox(dontAsk);
    box.exec();
    if (box.clickedButton() != quit)
        return false;
    if (dontAsk->isChecked())
        App::QuitQuestion::stopAsking(defaults);
    return true;
}

} // namespace Window::Ui
