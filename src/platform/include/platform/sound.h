#pragma once

namespace Platform {

// The system error sound, used where a failure needs no dialog (a failed move, rename
// or launch). Behind an interface so tests can count beeps.
class Sound
{
public:
    virtual ~Sound() = default;
    virtual void beep() = 0;
};

// The process's sound. Defaults to the desktop beep; tests install a fake.
Sound &systemSound();
void setSystemSound(Sound *sound);

} // namespace Platform
