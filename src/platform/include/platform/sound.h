#pragma once

#include <memory>

namespace Platform {

// The system error sound, used where a failure needs no dialog (a failed move, rename
// or launch). Behind an interface so tests can count beeps.
class Sound
{
public:
    virtual ~Sound() = default;
    virtual void beep() = 0;
};

// The desktop's error sound.
std::unique_ptr<Sound> makeDesktopSound();

} // namespace Platform
