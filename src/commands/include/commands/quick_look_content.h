#pragma once

#include "commands/quick_look_presenter.h"
#include "core/file_metadata.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace Platform {
class FileSystem;
}

namespace Commands {

// What the preview window draws for one item: a picture (an image with its orientation
// applied, or a PDF's first page), the start of a text file, a rendered Markdown page, or
// a card of facts for anything else. Read only from regular files, never more than a
// cap, so a FIFO or a device with any name gives the card.
struct PreviewContent
{
    enum class Kind
    {
        Picture,
        Text,
        Page,
        Card
    };
    Kind kind = Kind::Card;
    QImage picture;
    QString text;
    bool truncated = false; // the text or page is only the start of the file
    QString html;
    // The card: what the item is, its size and what its media headers tell (made into
    // texts on the main thread, where the interface language is looked up).
    QString name;
    QString kindText;
    bool isFolder = false;
    std::optional<qint64> size;
    std::optional<QString> pixelSize;
    std::optional<double> duration;
    std::optional<Core::ExifFacts> exif;
};

// Text files are shown up to this many bytes (rendered pages up to previewPageBytes).
constexpr qint64 previewTextBytes = 512 * 1024;

// Reads what the item shows, with pictures fitting into `pictureEdge` pixels. Blocking:
// call it off the main thread.
PreviewContent loadPreviewContent(Platform::FileSystem &fileSystem, const PreviewItem &item,
                                  int pictureEdge);

// Links in a rendered page open only on the web or in the mail program.
bool isOpenablePreviewLink(const QUrl &url);

} // namespace Commands
