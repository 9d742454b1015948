#include "platform/sound.h"

#include <QApplication>

namespace Platform {
namespace {

class DesktopSound final : public Sound
{
public:
    void beep() override { QApplication::beep(); }
};

} // namespace

std::unique_ptr<Sound> makeDesktopSound()
{
    return std::make_unique<DesktopSound>();
}

} // namespace Platform
