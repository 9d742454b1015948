#pragma once

#include "platform/sound.h"

namespace Platform {

// Counts beeps instead of sounding them.
class FakeSound final : public Sound
{
public:
    void beep() override { ++m_count; }
    int count() const { return m_count; }

private:
    int m_count = 0;
};

} // namespace Platform
