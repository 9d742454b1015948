#pragma once

#include "browser/browser_services.h"

class QWidget;

namespace Browser::Ui {

// Makes the browser of one tab: its headless state and the widgets that draw it.
QWidget *makeBrowserWidget(BrowserContext context, BrowserServices services,
                           QWidget *parent = nullptr);

} // namespace Browser::Ui
