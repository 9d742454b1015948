#pragma once

#include "browser/browser_services.h"

class QWidget;

namespace Browser::Ui {

// Makes the browser of one tab: its headless state and the widgets that draw it.
QWidget *makeBrowserWidget(BrowserContext context, BrowserServices services,
                           QWidget *parent = nullptr);

// The Get Info sheet of the browser's information presentation, reading through the
// services' file system and applications.
Presenter informationPresenter(const BrowserServices &services);

} // namespace Browser::Ui
