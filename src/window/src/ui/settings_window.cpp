#include "settings_window.h"

#include "appearance_tab.h"
#include "notifications_tab.h"
#include "settings_form.h"

#include "app/settings_rows.h"
#include "core/background_pool.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QTabWidget>
#include <QThreadPool>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace Window::Ui {

namespace {

// The General tab. The languages' translated shares come from reading every table,
// which is left to a worker so that the window shows at once; the names alone show
// until then.
SettingsForm *makeGeneralTab(const AppServices &services, QWidget *parent)
{
    auto counts = std::make_shared<std::optional<App::LanguageTableCounts>>();
    auto *general =
        new SettingsForm(App::generalTabRows(*services.locale, [counts] { return *counts; }),
                         *services.defaults, parent);
    Core::backgroundPool().start([form = QPointer<SettingsForm>(general), counts] {
        App::LanguageTableCounts read = App::readLanguageTableCounts();
        QMetaObject::invokeMethod(
            qApp,
            [form, counts, read = std::move(read)] {
                *counts = read;
                if (form)
                    form->reloadChoices();
            },
            Qt::QueuedConnection);
    });
    return general;
}

} // namespace

SettingsWindow::SettingsWindow(const AppServices &services, QWidget *parent)
    : QWidget(parent, Qt::Window), m_tabs(new QTabWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    // Every tab title shows whole: the window is at least as wide as the tab bar,
    // whatever the pages made so far need and however long the titles of a language.
    m_tabs->setUsesScrollButtons(false);
    // Only the width is fixed, so that the window grows to show a page whole.
    setMinimumWidth(520);
    resize(520, 360);
    addPage([services](QWidget *holder) { return makeGeneralTab(services, holder); },
            {u"一般", u"General"});
    addPage([services](QWidget *holder) { return new AppearanceTab(services, holder); },
            {u"外観", u"Appearance"});
    addPage(
        [defaults = services.defaults](QWidget *holder) {
            return new SettingsForm(App::inputTabRows(), *defaults, holder);
        },
        {u"入力", u"Input"});
    addPage([services](QWidget *holder) { return new NotificationsTab(services, holder); },
            {u"通知", u"Notifications"});
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { page(index); });
    page(0);
    retranslate();
}

namespace {

// A tab bar reads "&" as the mark of a keyboard shortcut; a title shows it as written.
QString tabTitle(const Core::TextPair &title)
{
    return title.text().replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

void SettingsWindow::addPage(PageMaker make, Core::TextPair title)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    m_titles.push_back(title);
    m_makers.push_back(std::move(make));
    m_pages.push_back(nullptr);
    m_tabs->addTab(holder, tabTitle(title));
}

QWidget *SettingsWindow::page(int index)
{
    if (index < 0 || index >= int(m_pages.size()))
        return nullptr;
    const auto at = std::size_t(index);
    if (!m_pages[at] && m_makers[at]) {
        QWidget *holder = m_tabs->widget(index);
        m_pages[at] = m_makers[at](holder);
        m_makers[at] = nullptr;
        holder->layout()->addWidget(m_pages[at]);
        // A layout shows a child added to a shown widget only on the next turn of the
        // event loop; the page is to be painted with the tab switch that made it.
        m_pages[at]->show();
    }
    return m_pages[at];
}

bool SettingsWindow::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitHeightToPage();
    return handled;
}

// Wrapped text makes a page's height depend on the window's width, which the window's
// minimum size does not follow by itself: a page that grows, such as the pairing code
// appearing, would otherwise be cut off at the bottom.
void SettingsWindow::fitHeightToPage()
{
    QLayout *pages = layout();
    if (!pages || !pages->hasHeightForWidth())
        return;
    const int needed = pages->totalHeightForWidth(width());
    if (needed > height())
        resize(width(), needed);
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
        m_tabs->setTabText(i, tabTitle(m_titles[std::size_t(i)]));
}

} // namespace Window::Ui
