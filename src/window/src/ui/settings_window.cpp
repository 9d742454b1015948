#include "settings_window.h"

#include "appearance_tab.h"
#include "notifications_tab.h"
#include "settings_form.h"
#include "shown_text.h"

#include "app/settings_rows.h"
#include "core/isolated_text.h"
#include "core/work.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>

namespace Window::Ui {

namespace {

constexpr int narrowestWidth = 520;

// The General tab. The languages' translated shares come from reading every table,
// which is left to a worker so that the window shows at once; the names alone show
// until then. A language's own name that no installed font draws is replaced there.
SettingsForm *makeGeneralTab(const AppServices &services, QWidget *parent)
{
    auto counts = std::make_shared<std::optional<App::LanguageTableCounts>>();
    auto *general =
        new SettingsForm(App::generalTabRows(
                             *services.locale, [counts] { return *counts; },
                             [](const QString &text) { return fontsDrawWhole(text, QFont()); }),
                         services.defaults, parent);
    (void)Core::Work::shared().run(
        Core::WorkShare::cpu(), [form = QPointer<SettingsForm>(general), counts] {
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
    // Only the width is held, so that the window grows to show a page whole.
    setMinimumWidth(narrowestWidth);
    resize(narrowestWidth, 360);
    addPage([services](QWidget *holder) { return makeGeneralTab(services, holder); },
            {u"一般", u"General"});
    addPage([services](QWidget *holder) { return new AppearanceTab(services, holder); },
            {u"外観", u"Appearance"});
    addPage(
        [defaults = &services.defaults](QWidget *holder) {
            return new SettingsForm(App::inputTabRows(), *defaults, holder);
        },
        {u"入力", u"Input"});
    addPage([services](QWidget *holder) { return new NotificationsTab(services, holder); },
            {u"通知", u"Notifications"});
    connect(m_tabs, &QTabWidget::currentChanged, this, &SettingsWindow::showPage);
    showPage(0);
    retranslate();
}

namespace {

QString tabTitle(const Core::TextPair &title)
{
    return Core::plainButtonText(title.text());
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
        // event loop; the page is to be painted with the tab switch that made it. The
        // pages of the other tabs stay hidden, so that only this one is measured.
        m_pages[at]->setVisible(index == m_tabs->currentIndex());
    }
    return m_pages[at];
}

// The window is as tall as the chosen tab's content: a hidden page counts for nothing in
// its holder's layout, so a tall tab left behind does not keep the window tall.
void SettingsWindow::showPage(int index)
{
    page(index);
    for (int i = 0; i < int(m_pages.size()); ++i) {
        if (QWidget *made = m_pages[std::size_t(i)])
            made->setVisible(i == index);
    }
    fitHeightToPage();
}

bool SettingsWindow::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        fitHeightToPage();
    return handled;
}

// Wrapped text makes a page's height depend on its width, which the window's size does
// not follow by itself: a page that grows, such as the pairing code appearing, would be
// cut off at the bottom, and a tab whose help texts wrap onto more lines than the tab
// widget reckons (it measures its pages at a width of its own) lost their last lines.
// The page is measured at the width it has, and the window grows or shrinks by what it
// lacks or has to spare.
void SettingsWindow::fitHeightToPage()
{
    QWidget *holder = m_tabs->currentWidget();
    QLayout *content = holder ? holder->layout() : nullptr;
    if (!content || !isVisible())
        return;
    const int needed = content->hasHeightForWidth() ? content->totalHeightForWidth(holder->width())
                                                    : content->totalSizeHint().height();
    if (needed != holder->height())
        resize(width(), height() + needed - holder->height());
}

void SettingsWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the window, as it closes every settings dialog of the desktop; a
    // control that uses the key (an open list) has taken it before it comes here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// The titles of some languages are much longer than others: the window opens as wide as
// its tab bar needs, and a language chosen while it is open widens it as far as the new
// titles need, so that every title shows whole.
void SettingsWindow::fitWidthToTabs()
{
    // The tab widget's frame beside its tab bar, which the bar's own measure leaves out.
    constexpr int tabFrame = 8;
    const QMargins margins = layout()->contentsMargins();
    const int needed =
        m_tabs->tabBar()->sizeHint().width() + margins.left() + margins.right() + tabFrame;
    setMinimumWidth(std::max(narrowestWidth, needed));
}

void SettingsWindow::retranslate()
{
    setWindowTitle(Core::localizedText(QStringLiteral("設定"), QStringLiteral("Settings")));
    for (int i = 0; i < int(m_titles.size()); ++i)
        m_tabs->setTabText(i, tabTitle(m_titles[std::size_t(i)]));
    fitWidthToTabs();
}

} // namespace Window::Ui
