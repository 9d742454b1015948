/*
 * A shown terminal widget driven by a fake program, for widget tests. The members are built in
 * order of declaration: the bridge takes the emulator and the fake terminal, and the widget takes
 * both, so each must come after what it refers to.
 */
#pragma once

#include "platform/fake_pseudo_terminal.h"
#include "terminal/emulator.h"
#include "terminal/pty_bridge.h"
#include "terminal/ui/terminal_widget.h"

#include <QFont>

// A terminal widget of 40 by 6 cells on a fake program, shown.
struct WidgetFixture
{
    Terminal::Emulator emulator;
    Platform::FakePseudoTerminal terminal;
    Terminal::PtyBridge bridge{emulator, terminal};
    Terminal::Ui::TerminalWidget widget{emulator, &bridge};

    WidgetFixture()
    {
        (void)terminal.start({});
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(14);
        widget.setTerminalFont(font);
        const QSizeF cell = widget.cellSize();
        const int margins = 2 * Terminal::Ui::TerminalWidget::textMargin;
        // The widget is 40 by 6 cells, plus both margins and one spare pixel.
        widget.resize(QSizeF(40 * cell.width(), 6 * cell.height()).toSize() +
                      QSize(margins + 1, margins + 1));
        widget.show();
    }

    QPoint cellCentre(int column, int row) const
    {
        const QSizeF cell = widget.cellSize();
        const qreal margin = Terminal::Ui::TerminalWidget::textMargin;
        return QPointF(margin + (column + 0.5) * cell.width(), margin + (row + 0.5) * cell.height())
            .toPoint();
    }
};
