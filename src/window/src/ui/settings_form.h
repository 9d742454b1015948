#pragma once

#include "app/settings_rows.h"

#include <QList>
#include <QWidget>

class QFormLayout;

namespace Core {
class UserDefaults;
}

namespace Window::Ui {

// Draws the rows of one settings tab and keeps them bound: a change in a control is
// stored at once, and a change of a stored value (from here, the menus or another
// window) shows at once. Nothing is applied or saved on closing.
class SettingsForm : public QWidget
{
    Q_OBJECT
public:
    SettingsForm(QList<App::SettingsRow> rows, Core::UserDefaults &defaults,
                 QWidget *parent = nullptr);

    // The control of the row at `index` (a check box, a combo box or a label), or null
    // for a divider.
    QWidget *control(int index) const { return m_controls.value(index); }
    // Builds the pickers' choices again, for texts that depend on data read later.
    void reloadChoices() { retranslate(); }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void keepWrappedTextsWhole();
    void retranslate();
    void refresh();

    QList<App::SettingsRow> m_rows;
    Core::UserDefaults &m_defaults;
    QFormLayout *m_layout = nullptr;
    QList<QWidget *> m_controls;
    QList<QWidget *> m_labels;
    bool m_refreshing = false;
};

// Styles a label as the explanatory text of a settings tab: a smaller font in the
// secondary colour, wrapping onto as many lines as it needs.
void styleAsHelpText(QWidget *label);

} // namespace Window::Ui
