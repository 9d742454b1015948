#include "platform/sound.h"

#include "platform/loaded_library.h"

#include <QApplication>
#include <QLibrary>

#include <canberra.h>

#include <optional>

namespace Platform {
namespace {

// The sound library, loaded with the first named sound: most runs never play one, and
// linked to the program it and the audio libraries it needs were loaded at every start.
#define VEL_CANBERRA_FUNCTIONS(X) X(ca_context_create) X(ca_context_destroy) X(ca_context_play)

struct Canberra
{
    VEL_CANBERRA_FUNCTIONS(VEL_FUNCTION_MEMBER)

    static const Canberra *load()
    {
        static const std::optional<Canberra> loaded = []() -> std::optional<Canberra> {
            QLibrary library(QStringLiteral("canberra"), 0);
            Canberra functions;
            if (!VEL_RESOLVE_FUNCTIONS(VEL_CANBERRA_FUNCTIONS, library, functions))
                return std::nullopt;
            return functions;
        }();
        return loaded ? &*loaded : nullptr;
    }
};

class DesktopSound final : public Sound
{
public:
    ~DesktopSound() override
    {
        if (m_context)
            Canberra::load()->ca_context_destroy(m_context);
    }

    void beep() override { QApplication::beep(); }

    void play(const QString &eventName) override
    {
        if (eventName.isEmpty())
            return;
        // Made on first use: most runs never play a named sound.
        const Canberra *canberra = Canberra::load();
        if (!canberra)
            return;
        if (!m_context && canberra->ca_context_create(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            return;
        }
        // A missing sound, or no audio output, is silence, not an error to show.
        canberra->ca_context_play(m_context, 0, CA_PROP_EVENT_ID, eventName.toUtf8().constData(),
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
