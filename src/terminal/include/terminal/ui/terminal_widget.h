#pragma once

#include "terminal/repaint_pacer.h"
#include "terminal/viewport.h"

#include <QClipboard>
#include <QFont>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace Terminal {
class Emulator;
class PtyBridge;
struct LinePosition;
} // namespace Terminal

namespace Terminal::Ui {

struct CellMetrics;
struct CompositionLayout;

// Draws an emulator's screen and turns the user's keys, mouse, wheel and input-method
// text into calls on the emulator and its pseudo-terminal. It decides nothing of its
// own: encoding, selection, scrolling and the program's modes live in the headless
// classes. Without a bridge it only shows.
class TerminalWidget : public QWidget
{
    Q_OBJECT
public:
    // The empty border between the cells and the widget's edges, in pixels.
    static constexpr int textMargin = 4;

    TerminalWidget(Emulator &emulator, PtyBridge *bridge, QWidget *parent = nullptr);
    ~TerminalWidget() override;

    Emulator &emulator() const { return m_emulator; }

    // The monospaced font and the line height as a multiple of the font's.
    void setTerminalFont(const QFont &font, qreal lineSpacing = 1.0);
    QSizeF cellSize() const;
    void setCursorBlinking(bool blinking);
    int scrollOffset() const;

    virtual void copySelection();
    void pasteClipboard();
    // Selects all the text kept; it becomes the X selection as a dragged one does.
    void selectAll();
    // Where a selection made with the mouse goes, and what the middle button pastes:
    // the X selection (PRIMARY), as in other X programs, unless set otherwise.
    void setSelectionClipboard(QClipboard::Mode mode) { m_selectionClipboard = mode; }

    // The marked text an input method is composing, drawn over the cells at the
    // cursor and not yet sent; empty when no composition is in progress. While one is,
    // the terminal's cursor is hidden; afterwards it shows again only if the program
    // wants it shown.
    QString compositionText() const { return m_composition; }
    bool isComposing() const { return !m_composition.isEmpty(); }

    QSize sizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

    // Asks the input method to commit its marked text (it arrives as committed input).
    void commitComposition();
    // Bytes the user typed: the view returns to the live screen and sends them.
    void typeBytes(const QByteArray &bytes);
    // The view returns to the live screen, as for anything the user types.
    void showLiveScreen();
    // Pastes the text of the clipboard or of the X selection.
    virtual void paste(QClipboard::Mode mode);

private:
    void setComposition(const QString &text, int caret);
    CompositionLayout compositionLayout() const;
    void announceCursorRectangle();
    void contentsChanged();
    void repaintChanged();
    void fitScreenToSize();
    void send(const QByteArray &bytes);
    void offerSelection();
    void scrollBy(int lines);
    LinePosition positionAt(const QPointF &point) const;
    QRectF cursorRect() const;
    void paintCursor(QPainter &painter);
    void repaintWhenGlyphsFound();
    void fillAroundCells(QPainter &painter, const QColor &background) const;
    void restartBlinking();

    Emulator &m_emulator;
    PtyBridge *m_bridge;
    std::unique_ptr<CellMetrics> m_metrics;
    Viewport m_viewport;
    QTimer m_blinkTimer;
    RepaintPacer m_repaintPacer;
    // Waits out the rest of a frame before the rows changed meanwhile are painted.
    QTimer m_repaintTimer;
    QRegion m_changedRegion;
    // Loads the fonts that wide characters fall back to while the view is idle.
    QTimer m_fallbackFontTimer;
    bool m_shownOnce = false;
    bool m_blinking = false;
    bool m_blinkPhaseOn = true;
    bool m_selecting = false;
    QPointF m_pressPoint;
    quint64 m_lastDoubleClick = 0;
    int m_wheelRemainder = 0;
    int m_paintedCursorRow = -1;
    QString m_composition;
    int m_compositionCaret = 0;
    QRect m_announcedCursor;
    QClipboard::Mode m_selectionClipboard = QClipboard::Selection;
};

} // namespace Terminal::Ui
