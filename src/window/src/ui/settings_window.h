#pragma once

#include "core/localized_text.h"
#include "window/app_services.h"

#include <QWidget>

#include <vector>

class QTabWidget;

namespace Window::Ui {

// The settings window, opened from the application menu. It holds pages that the
// window layer adds; each page re-translates itself when the language changes.
class SettingsWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsWindow(const AppServices &services, QWidget *parent = nullptr);

    void addPage(QWidget *page, Core::TextPair title);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void fitHeightToPage();

    QTabWidget *m_tabs = nullptr;
    std::vector<Core::TextPair> m_titles;
};

} // namespace Window::Ui
