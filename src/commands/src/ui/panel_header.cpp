/*
 * Builds the header row the analysis panels share, plus a thin divider line, and gives the header
 * its scan display and its translated tooltip. panelHeader creates each widget, adds it to the
 * row's layout (which makes the row their parent), fills in a PanelHeader it returns by value, and
 * ends by calling retranslate so Rescan has a tooltip from the start. showScan and retranslate
 * work through those pointers, so they need a header built by panelHeader.
 */
#include "ui/panel_header.h"

#include "core/localized_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QToolButton>

namespace Commands::Ui {

namespace {

// Edge of each symbol in device-independent pixels; the pixmap itself is this size times the ratio
// passed in.
constexpr int symbolSize = 16;

// A symbol of the bundled set drawn in one colour.
QPixmap tintedSymbol(const QString &name, const QColor &color, qreal ratio)
{
    QPixmap pixmap = QIcon(QStringLiteral(":/symbols/%1.svg").arg(name))
                         .pixmap(QSize(symbolSize, symbolSize), ratio);
    QPainter painter(&pixmap);
    // SourceIn keeps the symbol's alpha and replaces its colour, so only the drawn shape takes the
    // fill and transparent parts stay transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

// Status text: small, plain text so nothing in a status is read as markup, and in the placeholder
// colour so it reads as secondary to the title.
QLabel *smallLabel()
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(11);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

// The indicator shows only while scanning, and Rescan is disabled for that time, so the header
// cannot start a second scan mid-scan.
void PanelHeader::showScan(bool scanning, const QString &statusText) const
{
    busy->setVisible(scanning);
    rescan->setEnabled(!scanning);
    status->setText(statusText);
}

PanelHeader panelHeader(const QString &symbol)
{
    PanelHeader header;
    header.row = new QWidget;
    header.layout = new QHBoxLayout(header.row);
    header.layout->setContentsMargins(12, 6, 12, 6);
    header.layout->setSpacing(8);
    auto *icon = new QLabel;
    // The symbol takes the highlight colour of the label's palette as it is when the header is
    // built.
    icon->setPixmap(tintedSymbol(symbol, icon->palette().color(QPalette::Highlight),
                                 icon->devicePixelRatioF()));
    header.layout->addWidget(icon);
    header.title = new QLabel;
    header.title->setTextFormat(Qt::PlainText);
    QFont font = header.title->font();
    font.setPointSizeF(12);
    font.setWeight(QFont::DemiBold);
    header.title->setFont(font);
    header.layout->addWidget(header.title);
    header.layout->addStretch(1);
    header.layout->addSpacing(8);
    header.busy = new QProgressBar;
    // A range of 0 to 0 turns the bar into an indeterminate busy indicator instead of a
    // percentage.
    header.busy->setRange(0, 0);
    header.busy->setTextVisible(false);
    header.busy->setFixedSize(48, 8);
    header.layout->addWidget(header.busy);
    header.status = smallLabel();
    header.layout->addWidget(header.status);
    header.rescan = new QToolButton;
    header.rescan->setObjectName(QStringLiteral("rescanButton"));
    header.rescan->setAutoRaise(true);
    header.rescan->setIcon(QIcon(tintedSymbol(QStringLiteral("arrow.clockwise"),
                                              header.rescan->palette().color(QPalette::ButtonText),
                                              header.rescan->devicePixelRatioF())));
    header.layout->addWidget(header.rescan);
    // Sets the tooltip once here; calling retranslate again later sets it anew in the language
    // current then.
    header.retranslate();
    return header;
}

void PanelHeader::retranslate() const
{
    // Chooses between the two given texts by the interface language in effect at the call.
    rescan->setToolTip(Core::localizedText(QStringLiteral("再スキャン"), QStringLiteral("Rescan")));
}

QFrame *panelDivider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

} // namespace Commands::Ui
