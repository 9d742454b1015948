#pragma once

#include <QString>

#include <memory>

namespace Platform {

// The system error sound, used where a failure needs no dialog (a failed move, rename
// or launch), and the desktop's named event sounds, which the settings window plays
// as a preview. Behind an interface so tests can count them.
class Sound
{
public:
    virtual ~Sound() = default;
    virtual void beep() = 0;
    // Plays the sound of the desktop's sound theme with this event name ("bell",
    // "complete", "message-new-instant"); nothing when the theme has none.
    virtual void play(const QString &eventName) = 0;
};

// The desktop's error sound and event sounds.
std::unique_ptr<Sound> makeDesktopSound();

} // namespace Platform
