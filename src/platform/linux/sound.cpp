#include "platform/sound.h"

#include <QApplication>

#include <canberra.h>

namespace Platform {
namespace {

class DesktopSound final : public Sound
{
public:
    ~DesktopSound() override
    {
        if (m_context)
            ca_context_destroy(m_context);
    }

    void beep() override { QApplication::beep(); }

    void play(const QString &eventName) override
    {
        if (eventName.isEmpty())
            return;
        // Made on first use: most runs never play a named sound.
        if (!m_context && ca_context_create(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            return;
        }
        // A missing sound, or no audio output, is silence, not an error to show.
        ca_context_play(m_context, 0, CA_PROP_EVENT_ID, eventName.toUtf8().constData(),
                        CA_PROP_EVENT_DESCRIPTION, "preview", nullptr);
    }

private:
    ca_context *m_context = nullptr;
};

} // namespace

std::unique_ptr<Sound> makeDesktopSound()
{
    return std::make_unique<DesktopSound>();
}

} // namespace Platform
