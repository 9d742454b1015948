/*
 * Picks a font, chosen once and cached, whose sample characters advance alike in both regular and
 * bold weight. The system fixed font is tried first, then a list of known families, then each
 * family the database calls fixed pitch, the latter two at the system font's point size. When none
 * passes, the system font is returned anyway.
 */
#include "core/monospaced_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>

#include <cmath>

namespace Core {
namespace {

// Families that are monospaced wherever they are installed, tried before the rest.
const char *const knownMonospaced[] = {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono",
                                       "Noto Mono",        "Ubuntu Mono",     "Source Code Pro"};

bool advancesAlike(const QFont &font)
{
    const QFontMetricsF metrics(font);
    // Each sample character, space included, must match the width of 'W' within 0.01; a zero width
    // fails.
    const qreal width = metrics.horizontalAdvance(QLatin1Char('W'));
    if (width <= 0)
        return false;
    for (QChar c : QStringLiteral("il.m0_ "))
        if (std::abs(metrics.horizontalAdvance(c) - width) > 0.01)
            return false;
    return true;
}

QFont chooseMonospaced()
{
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (isMonospaced(system))
        return system;
    const auto inSystemSize = [&system](const QString &family) {
        QFont font(family);
        // A pixel-sized system font reports a point size of -1, so 10 points is used then.
        font.setPointSizeF(system.pointSizeF() > 0 ? system.pointSizeF() : 10);
        return font;
    };
    for (const char *family : knownMonospaced) {
        const QString name = QString::fromLatin1(family);
        if (QFontDatabase::hasFamily(name) && isMonospaced(inSystemSize(name)))
            return inSystemSize(name);
    }
    for (const QString &family : QFontDatabase::families()) {
        if (QFontDatabase::isFixedPitch(family) && isMonospaced(inSystemSize(family)))
            return inSystemSize(family);
    }
    return system;
}

} // namespace

bool isMonospaced(const QFont &font)
{
    // A family even in regular weight can be uneven in bold, so both must pass.
    QFont bold = font;
    bold.setBold(true);
    return advancesAlike(font) && advancesAlike(bold);
}

QFont monospacedFont()
{
    // The installed fonts do not change while the program runs.
    static const QFont chosen = chooseMonospaced();
    return chosen;
}

} // namespace Core
