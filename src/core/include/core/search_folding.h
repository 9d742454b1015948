#pragma once

#include <QString>

namespace Core {

// Makes names and typed text comparable whatever their kana script, character width
// and letter case: hiragana become katakana, full-width forms become half-width ones
// (katakana included) and letters become lower case. Both sides of a comparison are
// folded the same way. Safe to call from any thread.
QString foldForSearch(const QString &text);

} // namespace Core
