#pragma once

namespace Terminal::Ui {

// For quitting: stops the thread that finds fallback fonts for the terminal views, unless
// it is searching (a search reads font files and may wait for their disk); false then,
// and the application ends the process rather than wait for it.
bool stopFindingFallbackFontsIfIdle();

} // namespace Terminal::Ui
