/*
 * Maps each ViewMode to a fixed lowercase text for storage, back from that text, and to a display
 * title picked by localizedText from a Japanese and an English form. viewMode inverts rawValue by
 * trying every mode in allViewModes, so a new mode needs a case in each switch and a place in that
 * list.
 */
#include "core/view_mode.h"

#include "core/localized_text.h"

namespace Core {

QString rawValue(ViewMode mode)
{
    switch (mode) {
    case ViewMode::Icon:
        return QStringLiteral("icon");
    case ViewMode::List:
        return QStringLiteral("list");
    case ViewMode::Column:
        return QStringLiteral("column");
    case ViewMode::Gallery:
        return QStringLiteral("gallery");
    }
    // Reached only for a value outside the four named modes, such as one cast from a stored
    // integer.
    return {};
}

std::optional<ViewMode> viewMode(const QString &raw)
{
    for (ViewMode mode : allViewModes) {
        if (rawValue(mode) == raw)
            return mode;
    }
    // The comparison is exact, so text in another case or with spaces gives no mode.
    return std::nullopt;
}

QString title(ViewMode mode)
{
    switch (mode) {
    case ViewMode::Icon:
        return localizedText(QStringLiteral("アイコン"), QStringLiteral("Icons"));
    case ViewMode::List:
        return localizedText(QStringLiteral("リスト"), QStringLiteral("List"));
    case ViewMode::Column:
        return localizedText(QStringLiteral("カラム"), QStringLiteral("Columns"));
    case ViewMode::Gallery:
        return localizedText(QStringLiteral("ギャラリー"), QStringLiteral("Gallery"));
    }
    return {};
}

} // namespace Core
