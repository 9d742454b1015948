#pragma once

#include "core/localized_text.h"
#include "window/app_services.h"

#include <QWidget>

#include <functional>
#include <vector>

class QTabWidget;

namespace Window::Ui {

// The settings window, opened from the application menu. It holds pages that the
// window layer adds, each made when first shown; each page re-translates itself when
// the language changes.
class SettingsWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsWindow(const AppServices &services, QWidget *parent = nullptr);

    using PageMaker = std::function<QWidget *(QWidget *parent)>;
    // Adds a tab whose page is made the first time it is shown or asked for, so that
    // opening the window makes only the page it opens on.
    void addPage(PageMaker make, Core::TextPair title);
    // The page of tab `index`, made now if it was not yet; null outside the tabs.
    QWidget *page(int index);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void retranslate();
    void showPage(int index);
    void fitHeightToPage();
    void fitWidthToTabs();

    QTabWidget *m_tabs = nullptr;
    std::vector<Core::TextPair> m_titles;
    std::vector<PageMaker> m_makers; // emptied once a page is made
    std::vector<QWidget *> m_pages;
};

} // namespace Window::Ui
