#pragma once

#include <QString>

class QFrame;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QToolButton;
class QWidget;

namespace Commands::Ui {

// The header row the analysis panels share: their symbol in the accent colour, a
// title, a flexible space, a small busy indicator with a status text, and a Rescan
// button. `layout` lets a panel put its own controls after the title.
struct PanelHeader
{
    QWidget *row = nullptr;
    QHBoxLayout *layout = nullptr;
    QLabel *title = nullptr;
    QProgressBar *busy = nullptr;
    QLabel *status = nullptr;
    QToolButton *rescan = nullptr;

    // While a scan runs the indicator turns and Rescan waits; the status text is the
    // progress or the result.
    void showScan(bool scanning, const QString &statusText) const;
    // Sets the header's own texts in the interface language of the moment.
    void retranslate() const;
};

PanelHeader panelHeader(const QString &symbol);
QFrame *panelDivider();

} // namespace Commands::Ui
