#include "palette/ui/palette_overlay.h"

#include "palette/palette_model.h"
#include "palette/ui/command_palette_view.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace Palette::Ui {
namespace {

// Room left around the panel in a window lower than the panel is high.
constexpr int verticalMargin = 40;

} // namespace

PaletteOverlay::PaletteOverlay(std::unique_ptr<PaletteModel> model, QWidget *host)
    : QWidget(host), m_model(std::move(model)), m_view(new CommandPaletteView(*m_model, this)),
      m_focusBefore(QApplication::focusWidget())
{
    setObjectName(QStringLiteral("paletteOverlay"));
    m_model->onClose = [this] { close(); };
    host->installEventFilter(this);
    fitHost();
}

PaletteOverlay::~PaletteOverlay()
{
    // The view goes first: it watches the model until it is gone.
    delete m_view;
}

void PaletteOverlay::close()
{
    if (m_closing)
        return;
    m_closing = true;
    QWidget *focus = QApplication::focusWidget();
    const bool heldFocus = focus && (focus == this || isAncestorOf(focus));
    hide();
    // Hiding hands the focus to the next widget of the window, wherever that is; the keys
    // typed next belong where they went before the palette. An entry that moves the
    // focus itself runs after this.
    if (heldFocus && m_focusBefore && m_focusBefore->isVisible())
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    Q_EMIT closed();
    deleteLater();
}

void PaletteOverlay::fitHost()
{
    setGeometry(parentWidget()->rect());
    const int height = std::min(panelHeight, std::max(200, this->height() - 2 * verticalMargin));
    const int width = std::min(panelWidth, this->width());
    m_view->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

bool PaletteOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fitHost();
    return false;
}

void PaletteOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 64));
}

void PaletteOverlay::mousePressEvent(QMouseEvent *event)
{
    if (!m_view->geometry().contains(event->position().toPoint()))
        close();
}

} // namespace Palette::Ui
