#include "core/background_pool.h"
#include "core/user_defaults.h"
#include "platform/heap_growth.h"
#include "platform/locale_codeset.h"
#include "platform/services.h"
#include "window/application.h"

#include <QApplication>

int main(int argc, char **argv)
{
    Platform::growHeapsInLargeSteps();
    Platform::ensureUtf8CharacterType();
    Window::Application::readFontsOnceDisplayed();
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setDesktopFileName(QStringLiteral("velmora"));

    Window::Application velmora(Platform::makeDesktopServices(Core::backgroundPool()),
                                Core::UserDefaults::standard());
    velmora.start(QCoreApplication::arguments());
    return velmora.exec();
}
