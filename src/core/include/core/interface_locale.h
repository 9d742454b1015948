#pragma once

#include <QLocale>

namespace Core {

// The locale of the interface language that LocaleSettings applied: numbers in sizes,
// counts and dates are written with its digits and separators. The process's default
// locale until a language is applied. Safe to call from workers.
QLocale interfaceLocale();

// Changes each time a language is applied: caches of texts in the interface language
// compare it to see that they are stale. Safe to call from workers.
int interfaceLocaleGeneration();

} // namespace Core
