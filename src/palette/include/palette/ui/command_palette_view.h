#pragma once

#include <QColor>
#include <QFrame>

class QLabel;
class QLineEdit;
class QListView;

namespace Palette {
class PaletteModel;
}

namespace Palette::Ui {

class PaletteListModel;

// The palette's panel: the search field, the list of entries and the key hints,
// drawn over a PaletteModel it does not own. While it is shown it takes Return,
// Ctrl+Return, Escape and the Up and Down arrows from the whole application, so the
// keys work while the caret stays in the field; every other key goes on as usual, and
// while an input method composes text in the field every key goes to the input method.
class CommandPaletteView : public QFrame
{
    Q_OBJECT
public:
    explicit CommandPaletteView(PaletteModel &model, QWidget *parent = nullptr);
    ~CommandPaletteView() override;

    // The fill of the selected row: the colour preset's accent, else the desktop's.
    void setAccentColor(const QColor &color);
    QLineEdit *field() const { return m_field; }
    QListView *list() const { return m_list; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool handleKey(QKeyEvent *event);
    void buildLayout();
    void refreshMode();
    void refreshHints();
    void refreshSelection();

    PaletteModel &m_model;
    PaletteListModel *m_rows;
    QLabel *m_modeSymbol = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_movingText = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_emptyText = nullptr;
    QWidget *m_hints = nullptr;
    QColor m_accent;
    bool m_composing = false;
    bool m_hovering = false;
    bool m_monitoring = false;
};

} // namespace Palette::Ui
