/*
 * Turns the window's state into the palette's entries. staticPaletteCommands appends its groups in
 * a fixed order to build the list shown before any search, while folderCommands, shownFileCommands
 * and askAICommand make entries for search results and for the typed text. Every entry starts from
 * entry, which sets a Run label; folderEntry and fileEntry then change the labels and add the
 * folder's URL or the open action. Ids are a kind prefix plus a path, name or raw value, and usage
 * counts are kept by id. A found folder gets the same "dir." id as a registered folder at the same
 * path, so the model can leave out the repeat.
 */
#include "palette/palette_command_list.h"

#include "core/file_metadata.h"
#include "core/localized_text.h"
#include "core/quick_search_folding.h"
#include "core/url_path.h"
#include "core/view_mode.h"

namespace Palette {
namespace {

namespace Names = Core::Names;

// Both strings are UTF-16 literals; localizedText chooses between the Japanese and the English
// one.
QString text(const char16_t *ja, const char16_t *en)
{
    return Core::localizedText(QString::fromUtf16(ja), QString::fromUtf16(en));
}

// Every entry starts with Run as its primary label; the other builders replace it where another
// word fits.
PaletteCommand entry(const QString &id, const QString &title, std::optional<QString> subtitle,
                     const char *symbol, std::function<void()> action)
{
    PaletteCommand c;
    c.id = id;
    c.title = title;
    c.subtitle = std::move(subtitle);
    c.symbol = QString::fromLatin1(symbol);
    c.primaryLabel = text(u"実行", u"Run");
    c.action = std::move(action);
    return c;
}

// Go shows the folder in the window; New Tab opens it in a tab of its own.
PaletteCommand folderEntry(const QString &id, const QString &title, const QString &subtitle,
                           const QString &folder, const PaletteActions &actions)
{
    // The lambda captures actions and folder by value, so the entry's action does not depend on
    // the caller's variables staying alive.
    PaletteCommand c =
        entry(id, title, subtitle, "folder", [actions, folder] { actions.openFolder(folder); });
    c.primaryLabel = text(u"移動", u"Go");
    c.secondaryLabel = text(u"新規タブ", u"command|New Tab");
    c.secondaryAction = [actions, folder] { actions.openFolderInNewTab(folder); };
    // folderURL is what marks an entry as a folder: the model's move mode offers only entries that
    // carry one as destinations.
    c.folderURL = Core::UrlPath::toUrl(folder);
    return c;
}

PaletteCommand fileEntry(const QString &id, const QString &title, const QString &subtitle,
                         const char *symbol, const QString &file, const PaletteActions &actions)
{
    // No secondary action is set, so Ctrl+Return on a file entry runs its primary action in the
    // model.
    PaletteCommand c =
        entry(id, title, subtitle, symbol, [actions, file] { actions.openFile(file); });
    c.primaryLabel = text(u"開く", u"Open");
    return c;
}

std::optional<PaletteCommand> moveSelectionCommand(const QList<QUrl> &selection)
{
    // Without a selection there is nothing to move, so the entry is left out.
    if (selection.isEmpty())
        return std::nullopt;
    // One item is named by the display name of its path; several use the count form, so three give
    // "Move 3 selected items…".
    const QString title =
        selection.size() == 1
            ? Core::localizedText(QStringLiteral("「{0}」を移動…"), QStringLiteral("Move “{0}”…"),
                                  Core::displayName(Core::UrlPath::fromUrl(selection.first())))
            : Core::localizedCount(QStringLiteral("選択した {0} 項目を移動…"),
                                   QStringLiteral("Move {0} selected item…"),
                                   QStringLiteral("Move {0} selected items…"), selection.size());
    // Its own action does nothing: running it leaves the palette open to choose a
    // destination for the selected files.
    PaletteCommand c = entry(QStringLiteral("act.moveSelection"), title,
                             text(u"移動先のフォルダを選びます", u"Choose a destination folder"),
                             "arrow.right.doc.on.clipboard", [] {});
    c.primaryLabel = text(u"移動先を選ぶ", u"Choose Destination");
    // The model reads this flag: it does not close, it asks the view for the selected files and
    // enters move mode with them.
    c.keepsPaletteOpen = true;
    return c;
}

// Builds an entry whose action posts the given app-wide notification name; all of these share the
// Actions subtitle.
PaletteCommand posting(const char *id, Core::TextPair title, const char *symbol,
                       const QString &notification, const PaletteActions &actions)
{
    return entry(QString::fromLatin1(id), title.text(), text(u"アクション", u"Actions"), symbol,
                 [actions, notification] { actions.post(notification); });
}

// Rows before the custom actions: tabs, the folder analyses and the browser's commands.
PaletteCommands leadingFixedCommands(const PaletteInputs &in, const PaletteActions &actions)
{
    // Folder and root are copied into locals so that the lambdas below capture values rather than
    // the inputs.
    const QString folder = in.activeFolder;
    const std::optional<QUuid> root = in.activeRootId;
    // This order is the one shown before a search and, because ranking uses a stable sort, the
    // order among entries of equal usage after one.
    return {
        entry(QStringLiteral("act.newTab"), text(u"新規タブ", u"command|New Tab"),
              text(u"アクション", u"Actions"), "plus.square.on.square",
              [actions] { actions.newTab(); }),
        posting("act.newFolder", {u"新規フォルダ", u"New Folder"}, "folder.badge.plus",
                Names::tessalineNewFolder, actions),
        entry(QStringLiteral("act.analyze"),
              text(u"このフォルダの容量を分析", u"Analyze Size of This Folder"), folder,
              "chart.pie", [actions, root, folder] { actions.analyzeFolder(root, folder); }),
        entry(QStringLiteral("act.duplicates"),
              text(u"このフォルダで重複を探す", u"Find Duplicates in This Folder"), folder,
              "doc.on.doc", [actions, root, folder] { actions.findDuplicates(root, folder); }),
        posting("act.search", {u"検索", u"Search"}, "magnifyingglass", Names::tessalineFocusSearch,
                actions),
        posting("act.quicklook", {u"クイックルック", u"Quick Look"}, "eye",
                Names::tessalineQuickLook, actions),
        posting("act.info", {u"情報を見る", u"Get Info"}, "info.circle", Names::tessalineShowInfo,
                actions),
        posting("act.copyPath", {u"パスをコピー", u"Copy Path"}, "doc.on.clipboard",
                Names::tessalineCopyPath, actions),
        posting("act.insertPath", {u"パスをターミナルへ挿入", u"Insert Path into Terminal"},
                "terminal", Names::tessalineInsertPathToTerminal, actions),
    };
}

// The file manager entry shows the active folder as its subtitle and opens that same folder.
PaletteCommands trailingFixedCommands(const PaletteInputs &in, const PaletteActions &actions)
{
    const QString folder = in.activeFolder;
    return {
        posting("act.terminal", {u"ターミナルを表示 / 隠す", u"Show / Hide Terminal"}, "terminal",
                Names::tessalineToggleTerminal, actions),
        posting("act.sidebar", {u"サイドバーを表示 / 隠す", u"Show / Hide Sidebar"}, "sidebar.left",
                Names::tessalineToggleSidebar, actions),
        entry(QStringLiteral("act.revealFinder"),
              text(u"ファイルマネージャで表示", u"Show in File Manager"), folder,
              "arrow.up.forward.app", [actions, folder] { actions.showInFileManager(folder); }),
    };
}

// Custom actions are keyed by their id written as an upper-case UUID.
QString customActionId(const QString &id)
{
    // A string that does not parse as a UUID gives a null QUuid and is kept as given; a
    // brace-wrapped lower-case UUID comes out upper-case without braces.
    const QUuid uuid(id);
    return uuid.isNull() ? id : uuid.toString(QUuid::WithoutBraces).toUpper();
}

void appendCustomActions(PaletteCommands &list, const PaletteInputs &in,
                         const PaletteActions &actions)
{
    for (const Core::CustomAction &action : in.customActions) {
        // An action with no name or no command gets no entry.
        if (action.name.isEmpty() || action.command.isEmpty())
            continue;
        list.append(entry(QStringLiteral("custom.") + customActionId(action.id), action.name,
                          text(u"カスタムアクション", u"Custom Action"), "bolt",
                          [actions, action] { actions.runCustomAction(action); }));
    }
}

void appendViewModes(PaletteCommands &list, const PaletteActions &actions)
{
    // Read in step with Core::allViewModes, so this table needs one symbol per mode, in the same
    // order.
    static constexpr const char *symbols[] = {"square.grid.2x2", "list.bullet",
                                              "rectangle.split.3x1", "square.on.square"};
    int index = 0;
    for (Core::ViewMode mode : Core::allViewModes) {
        // The raw value is both the id suffix and what setViewMode receives.
        const QString raw = Core::rawValue(mode);
        list.append(entry(QStringLiteral("view.") + raw,
                          Core::localizedText(QStringLiteral("{0}として表示"),
                                              QStringLiteral("as {0}"), Core::title(mode)),
                          text(u"表示形式", u"View As"), symbols[index++],
                          [actions, raw] { actions.setViewMode(raw); }));
    }
}

// A registered folder before its children, depth first; a missing folder is left out
// but its children are still looked at.
void appendRegistered(PaletteCommands &list, const Core::RegisteredDirectory &folder,
                      const PaletteActions &actions, const PaletteFileFacts &facts)
{
    // A registered folder counts only while it is a folder now; its shown name falls back to the
    // path's display name.
    if (facts.isFolder(folder.path)) {
        const QString title =
            folder.displayName ? *folder.displayName : Core::displayName(folder.path);
        // Uses the same "dir." id that folderCommands gives, so the model skips a found folder
        // whose id already matched.
        list.append(folderEntry(QStringLiteral("dir.") + folder.path, title, folder.path,
                                folder.path, actions));
    }
    for (const Core::RegisteredDirectory &child : folder.children)
        appendRegistered(list, child, actions, facts);
}

void appendPlaces(PaletteCommands &list, const PaletteInputs &in, const PaletteActions &actions)
{
    // A cloud location gets its own symbol in place of the folder symbol.
    for (const Sidebar::CloudLocation &location : in.cloudLocations) {
        PaletteCommand c =
            folderEntry(QStringLiteral("cloud.") + location.path, location.displayName,
                        text(u"クラウド", u"Cloud"), location.path, actions);
        c.symbol = location.symbol;
        list.append(c);
    }
    // A volume without a name is shown by its path's display name.
    for (const PaletteVolume &volume : in.volumes) {
        PaletteCommand c =
            folderEntry(QStringLiteral("vol.") + volume.path,
                        volume.name.isEmpty() ? Core::displayName(volume.path) : volume.name,
                        text(u"場所", u"Locations"), volume.path, actions);
        c.symbol = QStringLiteral("internaldrive");
        list.append(c);
    }
}

void appendFiles(PaletteCommands &list, const PaletteInputs &in, const PaletteActions &actions,
                 const PaletteFileFacts &facts)
{
    // A pinned path that no longer exists is skipped; one that is a folder gets Go and New Tab,
    // anything else gets Open.
    for (const QString &path : in.pinnedFiles) {
        if (!facts.exists(path))
            continue;
        const QString id = QStringLiteral("pin.") + path;
        const QString subtitle = text(u"ピン留め", u"Pinned");
        list.append(facts.isFolder(path)
                        ? folderEntry(id, facts.displayName(path), subtitle, path, actions)
                        : fileEntry(id, facts.displayName(path), subtitle, "doc", path, actions));
    }
    // Only the first 30 recent paths are examined, so a missing one among them shortens the list
    // rather than bringing in the 31st.
    for (const QString &path : in.recentFiles.mid(0, recentFilesExamined)) {
        if (facts.exists(path))
            list.append(fileEntry(QStringLiteral("recent.") + path, facts.displayName(path),
                                  text(u"最近のファイル", u"Recent File"), "clock", path, actions));
    }
}

} // namespace

PaletteCommands staticPaletteCommands(const PaletteInputs &inputs, const PaletteActions &actions,
                                      const PaletteFileFacts &facts)
{
    PaletteCommands list;
    if (auto move = moveSelectionCommand(inputs.selection))
        list.append(*move);
    list.append(leadingFixedCommands(inputs, actions));
    appendCustomActions(list, inputs, actions);
    list.append(trailingFixedCommands(inputs, actions));
    appendViewModes(list, actions);
    // Categories are walked in order, each folder tree depth first.
    for (const Sidebar::SidebarCategory &category : inputs.categories)
        for (const Core::RegisteredDirectory &folder : category.directories)
            appendRegistered(list, folder, actions, facts);
    appendPlaces(list, inputs, actions);
    appendFiles(list, inputs, actions, facts);
    return list;
}

PaletteCommands folderCommands(const QStringList &paths, const PaletteActions &actions)
{
    PaletteCommands list;
    // More than 50 paths are cut to the first 50; fewer pass through whole.
    for (const QString &path : paths.mid(0, folderResultLimit))
        list.append(folderEntry(QStringLiteral("dir.") + path, Core::displayName(path), path, path,
                                actions));
    return list;
}

QStringList filesNamed(const QList<Core::FileItem> &items, const QString &text, qsizetype limit)
{
    // A query that folds to nothing matches no file, rather than every file.
    const QString wanted = Core::quickFoldForSearch(text);
    QStringList paths;
    if (wanted.isEmpty())
        return paths;
    for (const Core::FileItem &item : items) {
        // Checked before each item, so no more than limit paths are returned, and a limit of 0
        // returns none.
        if (paths.size() >= limit)
            break;
        // Folds names with the same function as the query, so matching ignores what the palette's
        // title matching ignores.
        if (!item.isDirectory() && Core::quickFoldForSearch(item.name()).contains(wanted))
            paths.append(item.path());
    }
    return paths;
}

PaletteCommands shownFileCommands(const QStringList &paths, const PaletteActions &actions)
{
    PaletteCommands list;
    // The subtitle is the parent folder, or empty when the path has none.
    for (const QString &path : paths)
        list.append(fileEntry(QStringLiteral("file.") + path, Core::displayName(path),
                              Core::UrlPath::parentFolder(path).value_or(QString()), "doc", path,
                              actions));
    return list;
}

PaletteCommand askAICommand(const QString &query, const PaletteActions &actions)
{
    // The id is the same for every query, so all runs of this entry share one usage count; the
    // model adds it after ranking, so it stays last regardless.
    PaletteCommand c =
        entry(QStringLiteral("act.askAI"),
              Core::localizedText(QStringLiteral("「{0}」をターミナルのAIに依頼"),
                                  QStringLiteral("Ask the terminal's AI to “{0}”"), query),
              text(u"ターミナルのプロンプトへ入力します（Enterで実行）",
                   u"Types it at the terminal prompt (press Return to run)"),
              "sparkles", [actions, query] { actions.typeIntoTerminal(query); });
    c.primaryLabel = text(u"AIに依頼", u"Ask AI");
    return c;
}

} // namespace Palette
