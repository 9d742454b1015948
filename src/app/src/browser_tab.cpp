/*
 * Gives a tab's terminal folder: the stored terminal path first, else the standardized current
 * path, else none.
 */
#include "app/browser_tab.h"

namespace App {

std::optional<QString> BrowserTab::terminalFolder() const
{
    if (terminalPath)
        return terminalPath;
    if (currentPath)
        return Core::standardizedPath(*currentPath);
    return std::nullopt;
}

} // namespace App
