#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace Browser {
class FileBrowserView;
}

namespace Core {
class FileOps;
struct FailureReport;
} // namespace Core

namespace Tools {

// Carries out a batch rename: each pair in list order, one after another on the live
// folder, through the file operations, which never replace anything. A name already
// taken (by an item of the same batch that has not moved yet, or by one another program
// created after the preview) gets the next free numbered form ("File 1 2.txt"). Names
// that cannot be file names are skipped silently; `beep` sounds once when a rename
// failed, and `say` hears what failed and why. Returns the paths that carry their new
// names, unchanged items included.
QStringList renameInBatch(Core::FileOps &fileOps, const QList<QPair<QString, QString>> &pairs,
                          const std::function<void()> &beep,
                          const std::function<void(const Core::FailureReport &)> &say = {});

struct BatchRenameServices
{
    Core::FileOps *fileOps = nullptr;
    std::function<void()> beep;
};

// The browser's presenter of the batch-rename sheet (Browser::Presentation::BatchRename)
// for the items its field holds: "Change" closes the sheet, renames, and selects the
// renamed items in the browser once its listing has been started again; the browser's
// status bar says what could not be renamed and why.
std::function<QWidget *(Browser::FileBrowserView &view, QWidget *host, std::function<void()> done)>
batchRenamePresenter(BatchRenameServices services);

} // namespace Tools
