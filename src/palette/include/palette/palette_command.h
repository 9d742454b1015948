#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace Palette {

// One palette entry: a command, a folder, a file, the typed text's fallback or a
// destination of a move. `id` is stable across launches and keys the entry's usage
// count; `title` is the only text a query is matched against.
struct PaletteCommand
{
    QString id;
    QString title;
    std::optional<QString> subtitle;
    QString symbol;
    // What Return does, and what Ctrl+Return does when the entry has a second action;
    // without one Ctrl+Return runs the first.
    QString primaryLabel;
    std::function<void()> action;
    std::optional<QString> secondaryLabel;
    std::function<void()> secondaryAction;
    // The folder the entry stands for; only such entries are offered as destinations
    // of a move.
    std::optional<QUrl> folderURL;
    // Running the entry leaves the palette open and lists destinations for the files
    // selected in the browser.
    bool keepsPaletteOpen = false;
};

using PaletteCommands = QList<PaletteCommand>;

} // namespace Palette
