/*
 * Builds and opens one window's command palette. show gathers the window's state (active folder,
 * selection, custom actions, categories, cloud locations, volumes, pinned and recent files) into
 * inputs, makes the static command list from them, and wraps that list in a model with a per-query
 * folder search and a fallback command. actions binds each palette entry to this window through
 * the notification center, the tab model, the settings, the workspace and the hooks. While the
 * QPointer still holds an open overlay, show only refocuses it; once the overlay is deleted the
 * pointer clears, and the next show builds a fresh one.
 */
#include "ui/palette_host.h"

#include "app/app_settings.h"
#include "app/browser_tabs_model.h"
#include "app/main_window_state.h"
#include "core/app_theme.h"
#include "core/background_pool.h"
#include "core/disk_questions.h"
#include "core/file_list_cache.h"
#include "core/file_metadata.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/path_list_store.h"
#include "core/selection_store.h"
#include "core/url_path.h"
#include "core/user_defaults.h"
#include "palette/folder_searcher.h"
#include "palette/palette_command_list.h"
#include "palette/palette_model.h"
#include "palette/palette_usage_store.h"
#include "palette/ui/command_palette_view.h"
#include "palette/ui/palette_overlay.h"
#include "platform/sound.h"
#include "platform/volumes.h"
#include "platform/workspace.h"
#include "sidebar/cloud_status.h"
#include "sidebar/directory_store.h"
#include "tools/custom_actions_store.h"
#include "window/location_checks.h"

#include <QLineEdit>

namespace Window::Ui {

namespace Names = Core::Names;

// m_paths is a child of this object, so it is deleted with the host and with nothing else.
PaletteHost::PaletteHost(const AppServices &services, App::BrowserTabsModel &tabs,
                         App::MainWindowState &state, Hooks hooks, QWidget *host)
    : QObject(host), m_services(services), m_tabs(tabs), m_state(state), m_hooks(std::move(hooks)),
      m_host(host), m_paths(new Core::PathPresence(Core::diskQuestionsOnWork(), {}, this))
{
    // show and actions dereference the usage store and the searcher, and call these three hooks,
    // without testing them; cloudLocations and the optional services are tested before each use
    // instead.
    Q_ASSERT(m_services.paletteUsage && m_services.folderSearcher && m_hooks.openDirectory &&
             m_hooks.moveItems && m_hooks.focusTerminal);
}

PaletteHost::~PaletteHost() = default;

Palette::PaletteFileFacts PaletteHost::fileFacts() const
{
    // The two presence lambdas copy the m_paths pointer rather than capturing this, so they depend
    // only on the PathPresence object, which is a child of this host.
    return {[paths = m_paths](const QString &path) { return paths->mayExist(path); },
            [paths = m_paths](const QString &path) { return paths->mayBeFolder(path); },
            [](const QString &path) { return Core::displayName(path); }};
}

Palette::PaletteActions PaletteHost::actions()
{
    // Every action but openFolder captures this, so none may run after the host is gone; each
    // looks up m_host->window() when it runs, not when it is made.
    Palette::PaletteActions a;
    a.post = [this](const QString &name) { m_services.center.postIn(m_host->window(), name); };
    a.runCustomAction = [this](const Core::CustomAction &action) {
        m_services.center.postIn(m_host->window(), Names::tessalineRunCustomAction, {},
                                 {{Core::customActionKey, QVariant::fromValue(action)}});
    };
    a.newTab = [this] { m_tabs.newTab(); };
    // analyzeFolder and findDuplicates open the same kind of tab and differ only in which trailing
    // argument carries the folder: the fourth for analysis, the third for duplicates.
    a.analyzeFolder = [this](std::optional<QUuid> root, const QString &folder) {
        m_tabs.newTab(root, folder, std::nullopt, folder);
    };
    a.findDuplicates = [this](std::optional<QUuid> root, const QString &folder) {
        m_tabs.newTab(root, folder, folder, std::nullopt);
    };
    a.setViewMode = [this](const QString &mode) {
        App::Settings::viewMode.write(m_services.defaults, mode);
    };
    a.openFolder = m_hooks.openDirectory;
    // A registered folder opens as itself; any other folder under a root of its own.
    a.openFolderInNewTab = [this](const QString &folder) {
        if (const auto registered = m_services.directories->directoryForPath(folder))
            m_tabs.newTab(registered->id, registered->path);
        else
            m_tabs.openTab(folder);
    };
    a.showInFileManager = [this](const QString &folder) { m_services.workspace.reveal({folder}); };
    // The file goes into the recent list before the open is tried, so it is recorded even when the
    // open fails and beeps.
    a.openFile = [this](const QString &file) {
        if (m_services.recentFiles)
            m_services.recentFiles->add(file);
        if (!m_services.workspace.openUrl(Core::UrlPath::toUrl(file)))
            m_services.sound.beep();
    };
    a.typeIntoTerminal = [this](const QString &text) { typeIntoTerminal(text); };
    return a;
}

void PaletteHost::typeIntoTerminal(const QString &text)
{
    // The text is posted before the focus moves; the focus hook may go on retrying after this
    // returns.
    m_services.center.postIn(m_host->window(), Names::tessalineSendTextToTerminal, text);
    m_hooks.focusTerminal();
}

void PaletteHost::show()
{
    // A second show while the overlay is open only hands the focus back to its field; the inputs
    // are not gathered again.
    if (m_palette) {
        m_palette->view().field()->setFocus();
        return;
    }
    Palette::PaletteUsageStore &usage = *m_services.paletteUsage;
    Palette::FolderSearcher *searcher = m_services.folderSearcher;
    // prepare runs on every fresh opening, before any query can reach search.
    searcher->prepare();

    Palette::PaletteInputs in;
    in.activeFolder = m_state.activeFolder();
    in.activeRootId = m_state.activeRootId();
    in.selection = m_services.selection.urls();
    if (m_services.customActions)
        in.customActions = m_services.customActions->actions();
    in.categories = m_services.directories->categories();
    if (m_hooks.cloudLocations)
        in.cloudLocations = m_hooks.cloudLocations();
    // Only each volume's root path and name are kept for the commands.
    for (const Platform::Volume &volume : m_services.volumes->mountedVolumes())
        in.volumes.append({volume.rootPath, volume.name});
    if (m_services.pinnedFiles)
        in.pinnedFiles = m_services.pinnedFiles->paths();
    if (m_services.recentFiles)
        in.recentFiles = m_services.recentFiles->paths();

    const Palette::PaletteActions actions = this->actions();
    // The files of the folder shown come from its listing, the one its browser made: a
    // folder may hold a million, so they are matched off the main thread, before the
    // folders of the home folder.
    const QList<Core::FileItem> shown =
        m_services.fileListCache
            .items(in.activeFolder, App::Settings::showHiddenFiles.read(m_services.defaults))
            .value_or(QList<Core::FileItem>());
    // Runs once per query. The match over the shown listing runs as a background task whose result
    // passes through the shared list, and the folder search starts only in that task's completion,
    // so the shown files come first in the found commands and the folders follow. shown and
    // actions are captured by value, so every query matches the listing as it stood when the
    // palette opened.
    auto folders = [searcher, actions, shown](const QString &query,
                                              Palette::PaletteModel::FolderCompletion complete) {
        // Shared so that the list outlives this call and is still there for the completion that
        // reads it after the background task fills it.
        auto files = std::make_shared<QStringList>();
        Core::runInBackground(
            searcher,
            [files, shown, query] {
                *files = Palette::filesNamed(shown, query, Palette::folderResultLimit);
            },
            [searcher, actions, complete, files, query] {
                searcher->search(query, [actions, complete, files](const QStringList &paths) {
                    Palette::PaletteCommands found = Palette::shownFileCommands(*files, actions);
                    found.append(Palette::folderCommands(paths, actions));
                    complete(found);
                });
            });
    };
    auto fallback = [actions](const QString &query) {
        // The fallback always yields a command, so a query that matches nothing still gets one
        // entry.
        return std::optional(Palette::askAICommand(query, actions));
    };
    auto model = std::make_unique<Palette::PaletteModel>(
        Palette::staticPaletteCommands(in, actions, fileFacts()), std::move(folders),
        std::move(fallback), usage);
    // The selection is read when a move begins, not when the palette opened, so a selection
    // changed meanwhile is the one moved.
    model->onBeginMove = [selection = &m_services.selection] { return selection->urls(); };
    model->onMove = [this](const QList<QUrl> &files, const QUrl &folder) {
        QStringList paths;
        // Both the files and the target folder arrive as URLs and are turned into paths for the
        // move hook.
        for (const QUrl &url : files)
            paths.append(Core::UrlPath::fromUrl(url));
        m_hooks.moveItems(paths, Core::UrlPath::fromUrl(folder));
    };
    // The overlay is a child of the host, which owns it; m_palette only watches it and clears when
    // it is deleted.
    m_palette = new Palette::Ui::PaletteOverlay(std::move(model), m_host);
    // A theme preset, when there is one, gives the accent; otherwise the host palette's highlight
    // colour does.
    const auto preset = m_services.theme ? m_services.theme->preset() : std::nullopt;
    m_palette->view().setAccentColor(preset ? preset->accent
                                            : m_host->palette().color(QPalette::Highlight));
    // Raised after showing so that it lies above the host's other children.
    m_palette->show();
    m_palette->raise();
    m_palette->view().field()->setFocus();
}

} // namespace Window::Ui
