#include "ui/sidebar_column.h"

#include <QVBoxLayout>

namespace Window::Ui {

namespace {

// The column may be narrowed to this and starts at the ideal width.
constexpr int minimumColumnWidth = 180;
constexpr int idealWidth = 220;

} // namespace

SidebarColumn::SidebarColumn(QWidget *content, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sidebarColumn"));
    setMinimumWidth(minimumColumnWidth);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

QSize SidebarColumn::sizeHint() const
{
    return {idealWidth, 400};
}

} // namespace Window::Ui
