#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace Core {

// One fixed colour preset of the window: its stored id, its name, four colours and
// whether it is dark. Choosing a preset also forces a dark or light palette.
struct ThemePreset
{
    QString id;
    QString name;
    QColor base;    // the deepest background: sidebar list, tab strip, gallery
    QColor surface; // content areas and tabs
    QColor border;  // starting colour of the raised border
    QColor accent;  // in place of the desktop's accent colour
    bool isDark = false;

    // The five presets. The light preset's name is translated each time the list is
    // made, so that a change of language shows in the next menu or picker built.
    static QList<ThemePreset> all();
};

// A colour blended toward white by a fraction (0 keeps it, 1 gives white).
QColor blendedTowardWhite(const QColor &color, double fraction);

} // namespace Core
