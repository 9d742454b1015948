#pragma once

#include <QCache>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QUrl>

#include <optional>

namespace Platform {
class Workspace;
}

namespace Core {

// Small services that several views share: the link that opens a notes vault in the
// notes application, the small icon shown beside a path (main thread), and named
// symbols drawn in one colour (any thread).

// "obsidian://open?path=..." for the standardized path; nothing for an empty path.
std::optional<QUrl> obsidianURL(const QString &path);
// Hands the vault link to the desktop. False when no link can be formed or no
// application took it.
bool openInObsidian(Platform::Workspace &workspace, const QString &path);

// The desktop's icons of files and folders, cached by path (at most 4000; any may leave
// early). The caller says whether the item is a folder: nothing is read from the disk.
// Made once by the window and shared by its views.
class FileIconCache
{
public:
    static constexpr int limit = 4000;

    explicit FileIconCache(Platform::Workspace &workspace) : m_workspace(workspace), m_icons(limit)
    {
    }

    QIcon icon(const QString &path, bool isFolder);
    // The icon at 16 x 16 points; never an empty picture.
    QPixmap pixmap(const QString &path, bool isFolder, qreal devicePixelRatio = 1.0);
    int count() const { return int(m_icons.count()); }

private:
    Platform::Workspace &m_workspace;
    QCache<QString, QIcon> m_icons;
};

enum class SymbolWeight
{
    Regular,
    Semibold,
    Bold
};

// The box, in points, of a symbol shown beside a line of text.
inline constexpr QSize tintedSymbolBox(20, 15);

// A symbol of the bundled set ("folder.fill", "terminal", ...) drawn with the weight's
// strokes, filled with `color` (its alpha included) and fitted into `box` pixels with its
// proportions kept: an image of the fitted size, null for an unknown name or an empty box.
// Any thread; each shape is drawn once for the process and tinted per call.
QImage symbolImage(const QString &name, const QColor &color, QSize box,
                   SymbolWeight weight = SymbolWeight::Regular);
// The symbol fitted into `tintedSymbolBox`; nothing for an unknown name.
std::optional<QImage> tintedSymbolImage(const QString &name, const QColor &color,
                                        SymbolWeight weight = SymbolWeight::Regular);
bool hasSymbol(const QString &name);

struct SymbolRequest
{
    QString name;
    QSize box;
    SymbolWeight weight = SymbolWeight::Regular;
};
// Draws the symbols on a worker, in order, so that the thread that first needs one finds
// it drawn, or waits for the worker to finish it rather than drawing it a second time.
void prepareSymbolImages(QList<SymbolRequest> requests);

} // namespace Core
