#include "settings_window.h"

#include "language_page.h"

#include <QEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Window::Ui {

SettingsWindow::SettingsWindow(const AppServices &services, QWidget *parent)
    : QWidget(parent, Qt::Window), m_tabs(new QTabWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    setMinimumSize(520, 360);
    addPage(new LanguagePage(services, this), {u"一般", u"General"});
    retranslate();
}

void SettingsWindow::addPage(QWidget *page, Core::TextPair title)
{
    m_titles.push_back(title);
    m_tabs->addTab(page, title.text());
}

void SettingsWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void SettingsWindow::retranslate()
{
    setWindowTitle(Core::localizedText(QStringLiteral("設定"), QStringLiteral("Settings")));
    for (int i = 0; i < int(m_titles.size()); ++i)
        m_tabs->setTabText(i, m_titles[std::size_t(i)].text());
}

} // namespace Window::Ui
