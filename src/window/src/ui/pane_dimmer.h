#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace Window::Ui {

// Dims one side of the split while the other holds the focus: a veil of the window's
// background laid over the side, faded in and out over 0.28 seconds. The side itself
// is never redrawn for the fade, so a terminal under the veil keeps painting only what
// changes in it. Owned by the side it covers; passes every mouse event through.
class PaneDimmer : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double shade READ shade NOTIFY settled)
public:
    // Drawn at opacity 0.65: the background shows through at the rest.
    static constexpr double dimmedShade = 0.35;
    static constexpr int fadeMilliseconds = 280;

    explicit PaneDimmer(QWidget *side);

    enum class Fade
    {
        Animated,
        AtOnce
    };
    void setDimmed(bool dimmed, Fade fade = Fade::Animated);
    bool isDimmed() const { return m_dimmed; }
    // How much of the background covers the side now, from 0 to dimmedShade.
    double shade() const { return m_shade; }

Q_SIGNALS:
    // The fade has reached the shade it was heading for.
    void settled();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setShade(double shade);

    QVariantAnimation m_fade;
    bool m_dimmed = false;
    double m_shade = 0;
};

} // namespace Window::Ui
