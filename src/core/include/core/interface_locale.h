#pragma once

#include <QLocale>

namespace Core {

// The locale of the interface language that LocaleSettings applied: numbers in sizes,
// counts and dates are written with its digits and separators. The process's default
// locale until a language is applied. Main thread only, like the text lookup.
QLocale interfaceLocale();

} // namespace Core
