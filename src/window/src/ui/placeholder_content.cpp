/*
 * Splits the window into a plain sidebar frame and a disabled, centred label that shows the active
 * tab's summary; the text is rewritten whenever the tabs change and on each language change.
 */
#include "placeholder_content.h"

#include "window/window_tabs.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>

namespace Window::Ui {

PlaceholderContent::PlaceholderContent(WindowTabs &tabs, QWidget *parent)
    : QSplitter(Qt::Horizontal, parent), m_tabs(tabs)
{
    auto *sidebar = new QFrame(this);
    sidebar->setFrameShape(QFrame::StyledPanel);
    sidebar->setMinimumWidth(180);
    sidebar->setBackgroundRole(QPalette::Base);
    sidebar->setAutoFillBackground(true);
    m_detail = new QLabel(this);
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setEnabled(false);
    addWidget(sidebar);
    addWidget(m_detail);
    // The detail column takes all extra width, so the sidebar stays at its size as the window
    // grows; the columns start at 220 and 980.
    setStretchFactor(1, 1);
    setSizes({220, 980});
    retranslate();
    connect(&m_tabs, &WindowTabs::changed, this, &PlaceholderContent::retranslate);
}

void PlaceholderContent::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QSplitter::changeEvent(event);
}

void PlaceholderContent::retranslate()
{
    m_detail->setText(m_tabs.activeTabSummary());
}

} // namespace Window::Ui
