#include "platform/sound.h"

#include <QApplication>

namespace Platform {
namespace {

class DesktopSound final : public Sound
{
public:
    void beep() override { QApplication::beep(); }
};

Sound *s_installed = nullptr;

} // namespace

Sound &systemSound()
{
    static DesktopSound desktop;
    return s_installed ? *s_installed : desktop;
}

void setSystemSound(Sound *sound)
{
    s_installed = sound;
}

} // namespace Platform
