#pragma once

#include <QKeyEvent>
#include <QString>

namespace Browser::Ui {

// The text a key press adds to the type-ahead of a view of items, or nothing for a key
// that is a command (with Ctrl, Alt or Meta), a control character or a space, which
// views keep for themselves.
inline QString typeAheadText(const QKeyEvent &event)
{
    constexpr auto commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString text = event.text();
    if (text.isEmpty() || (event.modifiers() & commands) || !text.at(0).isPrint() ||
        text.at(0).isSpace())
        return {};
    return text;
}

// The keys that move the selection in a view of items: the arrows, Home, End and the
// page keys.
inline bool isCursorKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

} // namespace Browser::Ui
