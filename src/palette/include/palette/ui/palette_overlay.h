#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Palette {
class PaletteModel;
}

namespace Palette::Ui {

class CommandPaletteView;

// The palette over a window's content: a dimmed backdrop over the whole content with
// the panel centred on it. A click on the backdrop, Escape or running an entry closes
// it and gives the focus back to the widget that had it; closing may be asked for more
// than once for one action (a "Move Here" entry closes before and during the move) and
// happens once. It owns the model and goes away on the next turn of the event loop after
// closing.
class PaletteOverlay : public QWidget
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 560;
    static constexpr int panelHeight = 880;

    PaletteOverlay(std::unique_ptr<PaletteModel> model, QWidget *host);
    ~PaletteOverlay() override;

    PaletteModel &model() const { return *m_model; }
    CommandPaletteView &view() const { return *m_view; }
    bool isClosing() const { return m_closing; }
    void close();

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void fitHost();

    std::unique_ptr<PaletteModel> m_model;
    CommandPaletteView *m_view;
    QPointer<QWidget> m_focusBefore;
    bool m_closing = false;
};

} // namespace Palette::Ui
