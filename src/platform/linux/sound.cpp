#include "platform/sound.h"

#include "platform/loaded_library.h"

#include <QApplication>
#include <QLibrary>

#include <canberra.h>

namespace Platform {
namespace {

// The sound library, loaded with the first named sound: most runs never play one, and
// linked to the program it and the audio libraries it needs were loaded at every start.
struct Canberra
{
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_destroy) destroy = nullptr;
    decltype(&ca_context_play) play = nullptr;

    static const Canberra *load()
    {
        static const Canberra loaded = [] {
            QLibrary library(QStringLiteral("canberra"), 0);
            Canberra functions;
            resolveFunction(library, functions.create, "ca_context_create");
            resolveFunction(library, functions.destroy, "ca_context_destroy");
            resolveFunction(library, functions.play, "ca_context_play");
            return functions;
        }();
        return loaded.create && loaded.destroy && loaded.play ? &loaded : nullptr;
    }
};

class DesktopSound final : public Sound
{
public:
    ~DesktopSound() override
    {
        if (m_context)
            Canberra::load()->destroy(m_context);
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
        if (!m_context && canberra->create(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            return;
        }
        // A missing sound, or no audio output, is silence, not an error to show.
        canberra->play(m_context, 0, CA_PROP_EVENT_ID, eventName.toUtf8().constData(),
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
