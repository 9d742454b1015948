#include "ui/placeholders.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Window::Ui {

namespace {

QLabel *centredLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

BrowserPlaceholder::BrowserPlaceholder(const BrowserViewContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_folder(centredLabel(this))
{
    setObjectName(QStringLiteral("browserPlaceholder"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_folder);
    refresh();
}

void BrowserPlaceholder::refresh()
{
    m_folder->setText(m_context.currentFolder ? m_context.currentFolder() : QString());
}

} // namespace Window::Ui
