#include "browser/view_mode_rules.h"

#include "core/byte_count.h"

#include <algorithm>

namespace Browser {

Core::ViewMode contentViewMode(const QString &storedMode, bool searching)
{
    if (searching)
        return Core::ViewMode::List;
    return Core::viewMode(storedMode).value_or(Core::ViewMode::List);
}

std::optional<Core::FileItem> galleryFocus(const QList<Core::FileItem> &displayed,
                                           const QSet<QString> &selection)
{
    if (displayed.isEmpty())
        return std::nullopt;
    for (const Core::FileItem &item : displayed)
        if (selection.contains(item.id()))
            return item;
    return displayed.first();
}

QString galleryFacts(const Core::FileItem &item, const std::optional<QString> &pixelSize)
{
    const auto size = item.size();
    QString facts =
        item.kindText() + QStringLiteral("  ") +
        (item.isDirectory() || !size ? QStringLiteral("--") : Core::formatByteCount(*size));
    if (pixelSize)
        facts += QStringLiteral("  ") + *pixelSize;
    return facts;
}

GridColumns gridColumns(int width, int minimumCell, int gap)
{
    const int count = std::max(1, (width + gap) / (minimumCell + gap));
    const int cellWidth = std::max(minimumCell, (width - gap * (count - 1)) / count);
    return {count, cellWidth};
}

} // namespace Browser
