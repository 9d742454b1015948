#include "window/quick_look_part.h"

#include "browser/browser_services.h"
#include "commands/quick_look.h"
#include "platform/workspace.h"

namespace Window {

void plugInQuickLook(WindowParts &parts, const AppServices &services)
{
    Commands::QuickLookSetup setup;
    setup.fileSystem = services.fileSystem;
    setup.runInBackground = &Browser::runOnWorker;
    setup.openLink = [workspace = services.workspace](const QUrl &url) {
        if (workspace)
            workspace->openUrl(url);
    };
    struct Holder
    {
        Commands::QuickLookSetup setup;
        std::unique_ptr<Commands::QuickLookPresenter> presenter;
        Commands::QuickLookPresenter &get()
        {
            if (!presenter)
                presenter = Commands::makeQuickLook(setup);
            return *presenter;
        }
    };
    auto holder = std::make_shared<Holder>(Holder{std::move(setup), nullptr});
    parts.isPreviewVisible = [holder] { return holder->get().isPanelVisible(); };
    parts.closePreview = [holder] { holder->get().close(); };
    parts.showPreview = [holder](const QString &path, const QObject *requester) {
        holder->get().show(path, requester);
    };
    parts.followPreview = [holder](const QString &path, const QObject *requester) {
        holder->get().follow(path, requester);
    };
    parts.preparePreview = [holder] { holder->get().preparePanel(); };
}

} // namespace Window
