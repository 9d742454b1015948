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

} // namespace Browser::Ui
