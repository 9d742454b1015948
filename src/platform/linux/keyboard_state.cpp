/*
 * Tells whether Caps Lock is on under X11 by reading the locked modifiers of the XKB core
 * keyboard. Without an X11 application, a display or a successful query, there is no answer.
 */
#include "platform/keyboard_state.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>

namespace Platform {

std::optional<bool> X11KeyboardState::isCapsLockOn() const
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    const auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    XkbStateRec state;
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return std::nullopt;
    // Caps Lock locks the Lock modifier.
    return (state.locked_mods & LockMask) != 0;
}

} // namespace Platform
