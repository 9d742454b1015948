#include "ui/sidebar_column.h"

#include "core/localized_text.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Window::Ui {

SidebarColumn::SidebarColumn(QWidget *parent) : QWidget(parent), m_sections(new QVBoxLayout)
{
    setObjectName(QStringLiteral("sidebarColumn"));
    setMinimumWidth(160);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(8, 10, 8, 10);
    column->setSpacing(2);
    auto *heading =
        new QLabel(Core::localizedText(QStringLiteral("サイドバー"), QStringLiteral("Sidebar")));
    QFont font = heading->font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    heading->setForegroundRole(QPalette::PlaceholderText);
    heading->setContentsMargins(6, 0, 0, 6);
    column->addWidget(heading);
    m_sections->setSpacing(0);
    column->addLayout(m_sections);
    column->addStretch();
    scroll->setWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

void SidebarColumn::addSection(QWidget *section)
{
    m_sections->addWidget(section);
}

QSize SidebarColumn::sizeHint() const
{
    return {220, 400};
}

} // namespace Window::Ui
