#pragma once

#include "platform/sound.h"

namespace Platform {

// Counts beeps instead of sounding them; installs itself for its lifetime.
class FakeSound final : public Sound
{
public:
    FakeSound() { setSystemSound(this); }
    ~FakeSound() override { setSystemSound(nullptr); }
    void beep() override { ++m_count; }
    int count() const { return m_count; }

private:
    int m_count = 0;
};

} // namespace Platform
