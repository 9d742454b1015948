#pragma once

class QFont;
class QString;

namespace Window::Ui {

// Whether `font`, with the fonts Qt falls back on, has a glyph for every character of
// `text`: a script that no installed font covers would be drawn as boxes.
bool fontsDrawWhole(const QString &text, const QFont &font);

} // namespace Window::Ui
