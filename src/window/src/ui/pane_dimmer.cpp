/*
 * Fades a veil over its parent side. setDimmed picks the target shade and either sets it at once
 * or runs m_fade from the current shade; each fade step calls setShade, which shows, raises and
 * repaints the veil, and paintEvent fills it with the window colour at that alpha. settled is
 * emitted when the target is reached, at once or at the fade's end, and the parent's resizes keep
 * the veil covering it.
 */
#include "ui/pane_dimmer.h"

#include <QEvent>
#include <QPainter>

namespace Window::Ui {

PaneDimmer::PaneDimmer(QWidget *side) : QWidget(side)
{
    setObjectName(QStringLiteral("paneDimmer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(side->rect());
    hide();
    side->installEventFilter(this);
    m_fade.setDuration(fadeMilliseconds);
    m_fade.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setShade(value.toDouble()); });
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
        // The last step is snapped to the exact target, so shade() then reads exactly dimmedShade
        // or 0.
        setShade(m_dimmed ? dimmedShade : 0.0);
        Q_EMIT settled();
    });
}

void PaneDimmer::setDimmed(bool dimmed, Fade fade)
{
    const double target = dimmed ? dimmedShade : 0.0;
    // Already there, or a fade is already heading there.
    if (dimmed == m_dimmed && (fade == Fade::Animated || m_shade == target))
        return;
    // m_dimmed changes before any fade starts, so the finished handler snaps to the new target,
    // even for a fade turned back.
    m_dimmed = dimmed;
    m_fade.stop();
    if (fade == Fade::AtOnce) {
        setShade(target);
        Q_EMIT settled();
        return;
    }
    // A fade turned back half-way starts from where it stands.
    m_fade.setStartValue(m_shade);
    m_fade.setEndValue(target);
    m_fade.start();
}

void PaneDimmer::setShade(double shade)
{
    m_shade = shade;
    // Children added to the side later would cover the veil.
    if (shade > 0)
        raise();
    // At zero the veil is hidden, so no paint runs and no mouse event could reach it.
    setVisible(shade > 0);
    update();
}

void PaneDimmer::paintEvent(QPaintEvent *)
{
    QColor veil = palette().color(QPalette::Window);
    veil.setAlphaF(float(m_shade));
    QPainter(this).fillRect(rect(), veil);
}

bool PaneDimmer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace Window::Ui
