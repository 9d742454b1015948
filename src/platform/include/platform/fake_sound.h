#pragma once

#include "platform/sound.h"

#include <QStringList>

namespace Platform {

// Counts beeps and keeps the names of the sounds played instead of sounding them.
class FakeSound final : public Sound
{
public:
    void beep() override { ++m_count; }
    void play(const QString &eventName) override { m_played.append(eventName); }
    int count() const { return m_count; }
    const QStringList &played() const { return m_played; }

private:
    int m_count = 0;
    QStringList m_played;
};

} // namespace Platform
