#pragma once

#include "window/app_services.h"

#include <QWidget>

class QLabel;

namespace Window::Ui {

// Stands in for a tab's browser until the browser is plugged in: the tab's folder.
class BrowserPlaceholder : public QWidget
{
    Q_OBJECT
public:
    BrowserPlaceholder(const BrowserViewContext &context, QWidget *parent = nullptr);

    // Reads the binding again after the tab moved.
    void refresh();

private:
    BrowserViewContext m_context;
    QLabel *m_folder;
};

} // namespace Window::Ui
