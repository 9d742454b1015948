/*
 * Wraps the Quick Look previewer behind PreviewPanelHandle and installs it as the window parts'
 * preview. The presenter is built from the stored setup on the first call of any method, even
 * isVisible, and every method forwards to it. The setup keeps pointers to the file system and
 * workspace from AppServices, which therefore must outlive the preview.
 */
#include "window/quick_look_part.h"

#include "browser/browser_services.h"
#include "commands/quick_look.h"
#include "platform/workspace.h"

namespace Window {

namespace {

// The preview panel over the previewer, which is made on first use.
class QuickLookPreview final : public PreviewPanelHandle
{
public:
    explicit QuickLookPreview(Commands::QuickLookSetup setup) : m_setup(std::move(setup)) {}

    bool isVisible() const override { return presenter().isPanelVisible(); }
    void close() override { presenter().close(); }
    void show(const QString &path, const QObject *requester) override
    {
        presenter().show(path, requester);
    }
    void follow(const QString &path, const QObject *requester) override
    {
        presenter().follow(path, requester);
    }
    void prepare() override { presenter().preparePanel(); }

private:
    // This is const so that isVisible can use it; that is why m_presenter is mutable.
    Commands::QuickLookPresenter &presenter() const
    {
        if (!m_presenter)
            m_presenter = Commands::makeQuickLook(m_setup);
        return *m_presenter;
    }

    Commands::QuickLookSetup m_setup;
    mutable std::unique_ptr<Commands::QuickLookPresenter> m_presenter;
};

} // namespace

void plugInQuickLook(WindowParts &parts, const AppServices &services)
{
    Commands::QuickLookSetup setup;
    setup.fileSystem = &services.fileSystem;
    setup.runInBackground = &Browser::runOnWorker;
    // The lambda captures only the workspace pointer, not the whole AppServices, so it depends
    // only on the workspace staying alive.
    setup.openLink = [workspace = &services.workspace](const QUrl &url) {
        workspace->openUrl(url);
    };
    setup.iconFor = [workspace = &services.workspace](const QString &path, bool isFolder) {
        return workspace->iconFor(path, isFolder);
    };
    parts.preview = std::make_shared<QuickLookPreview>(std::move(setup));
}

} // namespace Window
