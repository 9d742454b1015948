/*
 * Paints a dark pane holding one centred, wrapping label that the mouse can select, and display
 * writes the given state's folder into it.
 */
#include "ui/placeholders.h"

#include "core/localized_text.h"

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

TerminalPanePlaceholder::TerminalPanePlaceholder(QWidget *parent)
    : QWidget(parent), m_folder(centredLabel(this))
{
    setObjectName(QStringLiteral("terminalPanePlaceholder"));
    // The window colour is filled in because of setAutoFillBackground, so the dark palette set
    // below shows as the pane's background.
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(200, 200, 200));
    setPalette(dark);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_folder);
}

void TerminalPanePlaceholder::display(const TerminalPaneState &state)
{
    // The folder is put in place of {0} in one of the two texts, whichever localizedText picks.
    m_folder->setText(Core::localizedText(QStringLiteral("ターミナル: {0}"),
                                          QStringLiteral("Terminal: {0}"), state.folder));
}

} // namespace Window::Ui
