#pragma once

#include <optional>

namespace Platform {

// The state of the keyboard's lock keys, where the desktop tells it. Qt reports no
// Caps Lock in its key events, so the key monitor asks here.
class KeyboardState
{
public:
    virtual ~KeyboardState() = default;

    // Whether Caps Lock is on; nothing where the display server does not say (Wayland,
    // the offscreen platform).
    virtual std::optional<bool> isCapsLockOn() const = 0;
};

// Reads the locked modifiers of the X11 core keyboard through Qt's own connection to
// the X server; on any other platform it cannot tell.
class X11KeyboardState final : public KeyboardState
{
public:
    std::optional<bool> isCapsLockOn() const override;
};

// Caps Lock as the test sets it.
class FakeKeyboardState final : public KeyboardState
{
public:
    std::optional<bool> isCapsLockOn() const override { return m_capsLock; }
    void setCapsLock(std::optional<bool> on) { m_capsLock = on; }

private:
    std::optional<bool> m_capsLock = false;
};

} // namespace Platform
