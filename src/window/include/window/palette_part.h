#pragma once

#include "window/app_services.h"

class QObject;

namespace Window {

// The palette's services for the whole process, owned by `owner`: the usage counts and
// the searcher of the home folder's folders, whose index is made when a palette first
// opens and is made again after a folder the application watches changed.
void plugInPalette(AppServices &services, QObject *owner);

} // namespace Window
