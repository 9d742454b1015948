#pragma once

#include "browser/browser_services.h"

#include <QStringList>

class QWidget;

namespace Browser::Ui {

// Makes the browser of one tab: its headless state and the widgets that draw it.
QWidget *makeBrowserWidget(BrowserContext context, BrowserServices services,
                           QWidget *parent = nullptr);

// Hands a browser made by makeBrowserWidget what another request asks it to show
// (FileBrowserView::reveal); false for any other widget.
bool revealInBrowser(QWidget *browser, const QStringList &paths, bool showInfo,
                     const QString &notice);

// The Get Info sheet of the browser's information presentation, reading through the
// services' file system and applications.
Presenter informationPresenter(const BrowserServices &services);

} // namespace Browser::Ui
