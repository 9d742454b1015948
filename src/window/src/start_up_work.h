#pragma once

namespace Window {

// Work that shortens the start: done on workers while the stores and the first window
// are made, so that the window finds it done rather than doing it on the way.

// Reads the font list on a worker and makes the start-up's other workers, once per
// process; the first text measured waits for the list instead of reading it itself.
// Nothing without a QGuiApplication. Also runs as a pre-routine of the application
// object (Application::prepareProcess).
void readFontList();

// Draws the symbols of the first window's first paint on a worker.
void prepareFirstWindowSymbols();

} // namespace Window
