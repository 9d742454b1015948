/*
 * Builds the context menu for one clicked item as a flat list of ItemMenuEntry values, reading
 * nothing from disk or services: everything it needs arrives in ItemMenuInputs. itemMenu works out
 * the targets once into a Build record, then appends the sections in a fixed order (move, opening,
 * compare, Git, cloud, path and pin, tags, archive, quick actions, rename, file). Each section
 * helper decides from the input flags whether its entries appear at all. Every entry carries a
 * command plus the paths, number or argument that the code performing it later needs.
 * menuTargetItems, itemPaths and the two extension tests are shared with that performing code.
 */
#include "browser/item_menu.h"

#include "core/file_tags.h"
#include "core/isolated_text.h"
#include "core/localized_text.h"
#include "core/number_text.h"
#include "core/url_path.h"

#include <QMimeDatabase>

namespace Browser {

namespace {

// Wraps Core::localizedText so each title is written as a Japanese and an English literal side by
// side; first and second fill the {0} and {1} placeholders.
QString text(const char16_t *ja, const char *en, const QString &first = {},
             const QString &second = {})
{
    return Core::localizedText(QString::fromUtf16(ja), QString::fromUtf8(en), first, second);
}

// Every command entry is made here; the fields it does not set (argument, number, checked,
// destructive) keep their defaults.
ItemMenuEntry action(const QString &title, ItemCommand command, QStringList paths)
{
    ItemMenuEntry entry;
    entry.title = title;
    entry.command = command;
    entry.paths = std::move(paths);
    return entry;
}

// Lower-cased extension of the last path component, or empty when there is none. A dot at index 0
// does not count, so "/a/.profile" gives "", while "/a/Photo.JPG" gives "jpg" and "x.tar.gz" gives
// "gz".
QString lowerSuffix(const QString &path)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot + 1).toLower();
}

// What one build of the menu works out once.
struct Build
{
    // Borrowed, so a Build must not outlive the ItemMenuInputs it was made from.
    const ItemMenuInputs &in;
    QString path;
    // True when the clicked item is itself one of the selected ids.
    bool inSelection = false;
    // Paths a multi-item command acts on: the selected shown items when the click is on one of
    // them, otherwise the clicked item alone.
    QStringList targets;
    // The selected items among those shown, in display order, filled even when the click lies
    // outside the selection.
    QList<Core::FileItem> selectedDisplayed;
};

// Yields the Move submenu followed by a separator, or nothing when no destination is offered. Each
// destination entry carries every target in paths and the destination folder in argument.
QList<ItemMenuEntry> moveMenu(const Build &b)
{
    if (b.in.moveDestinations.isEmpty())
        return {};
    QList<ItemMenuEntry> destinations;
    for (const MoveDestination &destination : b.in.moveDestinations) {
        ItemMenuEntry entry = action(destination.title, ItemCommand::Move, b.targets);
        entry.argument = destination.path;
        destinations.append(entry);
    }
    // The count appears only from two targets upward: one target gives plain "Move", three give
    // "Move 3 Items" through localizedCount's singular and plural forms.
    const QString title =
        b.targets.size() >= 2
            ? Core::localizedCount(QStringLiteral("{0}項目を移動"), QStringLiteral("Move {0} Item"),
                                   QStringLiteral("Move {0} Items"), b.targets.size())
            : text(u"移動", "Move");
    return {ItemMenuEntry::submenu(title, destinations), ItemMenuEntry::separator()};
}

QList<ItemMenuEntry> openingMenu(const Build &b)
{
    const Core::FileItem &item = b.in.item;
    // Every entry in this section acts on the clicked path alone, never on the rest of the
    // selection.
    QList<ItemMenuEntry> entries{action(text(u"開く", "Open"), ItemCommand::Open, {b.path})};
    // Only an item that is a plain folder gets the new-tab entry.
    if (item.isPlainFolder())
        entries.append(action(text(u"新しいタブで開く", "Open in New Tab"),
                              ItemCommand::OpenInNewTab, {b.path}));
    if (b.in.canReveal)
        entries.append(action(text(u"ファイルマネージャで表示", "Show in File Manager"),
                              ItemCommand::Reveal, {b.path}));
    entries.append(action(text(u"重複ファイルを探す", "Find Duplicates"),
                          ItemCommand::FindDuplicates, {b.path}));
    entries.append(
        action(text(u"容量を分析", "Analyze Storage"), ItemCommand::AnalyzeStorage, {b.path}));
    return entries;
}

QList<ItemMenuEntry> compareMenu(const Build &b)
{
    QList<ItemMenuEntry> entries;
    // Needs the click inside a selection of exactly two shown items and a registered comparison
    // presenter; names and paths follow display order, so the item shown first is compared first.
    if (b.inSelection && b.selectedDisplayed.size() == 2 &&
        b.in.presentations.contains(Presentation::Comparison))
        entries.append(action(text(u"“{0}”と“{1}”を比較", "Compare “{0}” and “{1}”",
                                   Core::shownName(b.selectedDisplayed[0].name()),
                                   Core::shownName(b.selectedDisplayed[1].name())),
                              ItemCommand::Compare, itemPaths(b.selectedDisplayed)));
    // Offered only for a modified non-directory, and only when a HEAD version can be fetched.
    if (!b.in.item.isDirectory() && b.in.gitBadge == GitBadge::Modified &&
        b.in.canCompareWithHead && b.in.presentations.contains(Presentation::Comparison))
        entries.append(action(text(u"HEADとの差分を表示", "Show Diff Against HEAD"),
                              ItemCommand::DiffAgainstHead, {b.path}));
    return entries;
}

QList<ItemMenuEntry> gitMenu(const Build &b)
{
    // An item with no Git badge gets no Git section, not even its separator.
    if (!b.in.gitBadge)
        return {};
    QList<ItemMenuEntry> entries{ItemMenuEntry::separator()};
    // Exactly one of Stage and Unstage appears, chosen by whether the clicked path is already
    // staged.
    if (b.in.staged)
        entries.append(action(text(u"Git: ステージを解除", "Git: Unstage Changes"),
                              ItemCommand::Unstage, {b.path}));
    else
        entries.append(action(text(u"Git: 変更をステージ", "Git: Stage Changes"),
                              ItemCommand::Stage, {b.path}));
    // Discard is offered only for modified or deleted items and is flagged destructive; like the
    // rest of this section it carries only the clicked path.
    if (b.in.gitBadge == GitBadge::Modified || b.in.gitBadge == GitBadge::Deleted) {
        ItemMenuEntry discard = action(text(u"Git: 変更を破棄…", "Git: Discard Changes…"),
                                       ItemCommand::DiscardChanges, {b.path});
        discard.destructive = true;
        entries.append(discard);
    }
    return entries;
}

QList<ItemMenuEntry> cloudMenu(const Build &b)
{
    // Only items in cloud storage get this section, and then a single entry chosen by the clicked
    // item's download state, although that entry carries all targets.
    if (!b.in.item.isUbiquitous())
        return {};
    if (b.in.item.notDownloaded())
        return {ItemMenuEntry::separator(), action(text(u"今すぐダウンロード", "Download Now"),
                                                   ItemCommand::DownloadNow, b.targets)};
    return {ItemMenuEntry::separator(),
            action(text(u"ダウンロードを削除（クラウドに残す）", "Remove Download (Keep in Cloud)"),
                   ItemCommand::RemoveDownload, b.targets)};
}

ItemMenuEntry tagsMenu(const Build &b)
{
    QList<ItemMenuEntry> entries;
    // Every standard tag is listed; number carries the tag index that perform matches back to a
    // tag.
    for (const Core::FileTags::StandardTag &tag : Core::FileTags::standardTags()) {
        ItemMenuEntry entry = action(tag.name, ItemCommand::ToggleTag, b.targets);
        entry.number = tag.index;
        // The tick reflects the clicked item's tag colours only, so in a multi-selection it says
        // nothing about the other targets.
        entry.checked = b.in.tagColors.contains(tag.index);
        entries.append(entry);
    }
    entries.append(ItemMenuEntry::separator());
    entries.append(
        action(text(u"タグを外す", "Remove Tag"), ItemCommand::RemoveAllTags, b.targets));
    return ItemMenuEntry::submenu(text(u"タグ", "Tags"), entries);
}

QList<ItemMenuEntry> imageActions(const Build &b, const QStringList &images)
{
    QList<ItemMenuEntry> entries;
    // The image list comes from quickActionsMenu; with no images none of these entries appear.
    if (images.isEmpty())
        return entries;
    if (b.in.canConvertImages) {
        entries.append(action(text(u"画像を JPEG に変換", "Convert Image to JPEG"),
                              ItemCommand::ConvertToJPEG, images));
        entries.append(action(text(u"画像を PNG に変換", "Convert Image to PNG"),
                              ItemCommand::ConvertToPNG, images));
    }
    if (b.in.canResizeImages) {
        QList<ItemMenuEntry> edges;
        // Three fixed sizes; number holds the long edge in pixels and is passed on unchanged, so
        // the 1280 entry resizes each image until its longer side is 1280.
        for (const int edge : {1920, 1280, 640}) {
            ItemMenuEntry entry =
                action(text(u"長辺 {0}px", "Long edge {0}px", Core::numberText(edge)),
                       ItemCommand::ResizeImages, images);
            entry.number = edge;
            edges.append(entry);
        }
        entries.append(ItemMenuEntry::submenu(text(u"画像をリサイズ", "Resize Image"), edges));
    }
    return entries;
}

QList<ItemMenuEntry> quickActionsMenu(const Build &b)
{
    QStringList images;
    QStringList pdfs;
    for (const QString &target : b.targets) {
        // Images are recognised by MIME type from the name, PDFs by extension.
        if (isImagePath(target))
            images.append(target);
        if (lowerSuffix(target) == QLatin1String("pdf"))
            pdfs.append(target);
    }
    QList<ItemMenuEntry> entries = imageActions(b, images);
    // Combining needs at least two PDFs among the targets; a single PDF gets no entry here.
    if (pdfs.size() >= 2 && b.in.canCombinePDFs)
        entries.append(
            action(Core::localizedCount(QStringLiteral("PDF を結合（{0}ファイル）"),
                                        QStringLiteral("Combine PDFs ({0} file)"),
                                        QStringLiteral("Combine PDFs ({0} files)"), pdfs.size()),
                   ItemCommand::CombinePDFs, pdfs));
    QList<ItemMenuEntry> custom;
    if (b.in.canRunCustomActions)
        for (const Core::CustomAction &shell : b.in.customActions) {
            // Actions with no name or a blank command are skipped; argument holds the action id,
            // which perform uses to look the action up afresh.
            if (shell.name.isEmpty() || shell.command.trimmed().isEmpty())
                continue;
            // The user's own name, as typed: never looked up for a translation.
            ItemMenuEntry entry = action(shell.name, ItemCommand::RunCustomAction, b.targets);
            entry.argument = shell.id;
            custom.append(entry);
        }
    // A separator appears only when both built-in and custom entries exist.
    if (!custom.isEmpty() && !entries.isEmpty())
        entries.append(ItemMenuEntry::separator());
    entries.append(custom);
    // With nothing to offer there is no Quick Actions submenu at all.
    if (entries.isEmpty())
        return {};
    return {ItemMenuEntry::submenu(text(u"クイックアクション", "Quick Actions"), entries)};
}

QList<ItemMenuEntry> archiveMenu(const Build &b)
{
    QList<ItemMenuEntry> entries;
    if (b.in.canCompress) {
        // Fewer than two targets names the clicked item; two or more are counted instead.
        const QString title =
            b.targets.size() < 2
                ? text(u"“{0}”を圧縮", "Compress “{0}”", Core::shownName(b.in.item.name()))
                : Core::localizedCount(QStringLiteral("{0}項目を圧縮"),
                                       QStringLiteral("Compress {0} Item"),
                                       QStringLiteral("Compress {0} Items"), b.targets.size());
        entries.append(action(title, ItemCommand::Compress, b.targets));
    }
    const QString suffix = lowerSuffix(b.path);
    // Expand is offered only on the clicked item, only for a non-directory whose extension is zip
    // or cbz in any letter case, and ignores the other targets.
    if (b.in.canExpand && !b.in.item.isDirectory() &&
        (suffix == QLatin1String("zip") || suffix == QLatin1String("cbz")))
        entries.append(action(text(u"展開", "Expand"), ItemCommand::Expand, {b.path}));
    return entries;
}

QList<ItemMenuEntry> renameMenu(const Build &b)
{
    QList<ItemMenuEntry> entries;
    QStringList readable;
    // Content renaming carries only the targets with a readable extension, so in a mixed selection
    // the rest are left out.
    for (const QString &target : b.targets)
        if (isContentRenameExtension(target))
            readable.append(target);
    if (!readable.isEmpty() && b.in.presentations.contains(Presentation::ContentRename))
        entries.append(
            action(text(u"中身から名前を付け直して振り分ける…", "Rename and File from Contents…"),
                   ItemCommand::RenameFromContents, readable));
    // Counts the whole selection, including ids not shown, while the entry carries only the
    // clicked path; perform works out the batch again when the entry is picked.
    const bool several = b.inSelection && b.in.selection.size() >= 2;
    entries.append(action(several ? text(u"名前を一括変更…", "Rename Items…")
                                  : text(u"名前を変更…", "Rename…"),
                          ItemCommand::Rename, {b.path}));
    return entries;
}

QList<ItemMenuEntry> fileMenu(const Build &b)
{
    // These carry the targets as they were when the menu opened; perform reads the selection again
    // for them.
    QList<ItemMenuEntry> entries{
        action(text(u"複製", "Duplicate"), ItemCommand::Duplicate, b.targets),
        action(text(u"コピー", "Copy"), ItemCommand::Copy, b.targets),
        action(text(u"ゴミ箱に入れる", "Move to Trash"), ItemCommand::MoveToTrash, b.targets)};
    if (b.in.presentations.contains(Presentation::Information))
        entries.append(action(text(u"情報を見る", "Get Info"), ItemCommand::GetInfo, {b.path}));
    if (b.in.item.isPackage())
        entries.append(action(text(u"パッケージの内容を表示", "Show Package Contents"),
                              ItemCommand::ShowPackageContents, {b.path}));
    // Needs a plain folder and a registered top-level directory to add it under.
    if (b.in.item.isPlainFolder() && b.in.addUnderId) {
        ItemMenuEntry add =
            action(text(u"「{0}」の下にお気に入り登録", "Add Under “{0}”", b.in.addUnderName),
                   ItemCommand::AddUnder, {b.path});
        // The directory id travels as text without braces and is parsed back when the entry is
        // performed.
        add.argument = b.in.addUnderId->toString(QUuid::WithoutBraces);
        entries.append(ItemMenuEntry::separator());
        entries.append(add);
    }
    return entries;
}

} // namespace

// Returns the clicked item alone when it is not selected; otherwise every shown item whose id is
// selected, in display order. Selected ids with no shown item are left out. Example: selection {a,
// c}, displayed [a, b, c]: a click on b gives [b], a click on c gives [a, c].
QList<Core::FileItem> menuTargetItems(const Core::FileItem &item, const QSet<QString> &selection,
                                      const QList<Core::FileItem> &displayed)
{
    if (!selection.contains(item.id()))
        return {item};
    QList<Core::FileItem> selected;
    for (const Core::FileItem &shown : displayed)
        if (selection.contains(shown.id()))
            selected.append(shown);
    return selected;
}

QList<ItemMenuEntry> itemMenu(const ItemMenuInputs &inputs)
{
    // Build holds a reference and so is brace-initialised; the selection fields are filled just
    // after.
    Build b{inputs, inputs.item.path(), false, {}, {}};
    b.inSelection = inputs.selection.contains(inputs.item.id());
    b.targets = itemPaths(menuTargetItems(inputs.item, inputs.selection, inputs.displayed));
    for (const Core::FileItem &shown : inputs.displayed)
        if (inputs.selection.contains(shown.id()))
            b.selectedDisplayed.append(shown);

    // The order of these appends is the order the user sees.
    QList<ItemMenuEntry> menu = moveMenu(b);
    menu += openingMenu(b);
    menu += compareMenu(b);
    menu += gitMenu(b);
    menu += cloudMenu(b);
    // The sibling-application entry appears only for a plain folder and only when that application
    // was reported installed.
    if (inputs.item.isPlainFolder() && inputs.siblingAppInstalled)
        menu.append(action(text(u"Ormistalで開く", "Open in Ormistal"),
                           ItemCommand::OpenInSiblingApp, {b.path}));
    menu.append(action(text(u"パスをコピー", "Copy Path"), ItemCommand::CopyPath, {b.path}));
    menu.append(action(inputs.pinned ? text(u"ピン留めを外す", "Remove from Pinned")
                                     : text(u"サイドバーにピン留め", "Pin to Sidebar"),
                       ItemCommand::TogglePinned, {b.path}));
    // The Tags submenu is always present, for any item.
    menu.append(tagsMenu(b));
    menu.append(ItemMenuEntry::separator());
    menu += archiveMenu(b);
    menu += quickActionsMenu(b);
    menu.append(ItemMenuEntry::separator());
    menu += renameMenu(b);
    menu += fileMenu(b);
    return menu;
}

QStringList itemPaths(const QList<Core::FileItem> &items)
{
    QStringList paths;
    // Keeps the input order; an empty list gives an empty list.
    paths.reserve(items.size());
    for (const Core::FileItem &item : items)
        paths.append(item.path());
    return paths;
}

bool isImagePath(const QString &path)
{
    // Built once and kept for every later call.
    static const QMimeDatabase database;
    // Matched by file name alone, without reading content; the first match decides, so "scan.png"
    // counts as an image and "report.pdf" does not.
    const QList<QMimeType> types = database.mimeTypesForFileName(path);
    return !types.isEmpty() && types.first().name().startsWith(QLatin1String("image/"));
}

bool isContentRenameExtension(const QString &path)
{
    static const QSet<QString> readable{
        QStringLiteral("pdf"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
        QStringLiteral("png"),  QStringLiteral("tif"),  QStringLiteral("tiff"),
        QStringLiteral("heic"), QStringLiteral("gif"),  QStringLiteral("bmp"),
        QStringLiteral("txt"),  QStringLiteral("md"),   QStringLiteral("markdown"),
        QStringLiteral("csv"),  QStringLiteral("json"), QStringLiteral("yml"),
        QStringLiteral("yaml"), QStringLiteral("log")};
    // lowerSuffix makes the test case-insensitive, so "SCAN.PDF" matches, while a name with no
    // extension never does.
    return readable.contains(lowerSuffix(path));
}

} // namespace Browser
