#pragma once

#include "window/app_services.h"

#include <QWidget>

class QComboBox;
class QLabel;

namespace Window::Ui {

// The interface-language picker: the 33 choices in their own names, each other
// language with how complete its translation table is.
class LanguagePage : public QWidget
{
    Q_OBJECT
public:
    explicit LanguagePage(const AppServices &services, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void fillChoices();

    AppServices m_services;
    QLabel *m_label = nullptr;
    QLabel *m_note = nullptr;
    QComboBox *m_choices = nullptr;
};

} // namespace Window::Ui
