#pragma once

#include "core/app_language.h"

#include <QLocale>
#include <QString>

namespace Core {

// The language's name in another language, given by its locale ("Thai" in English,
// "タイ語" in Japanese), from the locale data; empty for System or where the data has no
// name. Meant for a language whose own name is in a script no installed font draws.
QString displayName(AppLanguage language, const QLocale &in);

} // namespace Core
