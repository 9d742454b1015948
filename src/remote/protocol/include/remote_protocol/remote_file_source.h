#pragma once

#include "remote_protocol/remote_messages.h"
#include "remote_protocol/remote_records.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace Remote::Protocol {

// How remote access reads the places, folders and files of this computer without
// knowing the sidebar or the file system. The remote file provider implements it; the
// remote server holds the implementer of the window shown last, without owning it.
// Every call comes on the main thread.
class RemoteFileSource
{
public:
    using PreviewReply = std::function<void(const RemoteInbound &)>;

    virtual ~RemoteFileSource() = default;

    // The sidebar places.
    virtual QList<RemoteShelfSection> shelf() const = 0;
    // The folder's entries; nothing when the folder cannot be read.
    virtual std::optional<QList<RemoteEntry>> list(const QString &folder) const = 0;
    // Shows the folder, or the folder that holds the file, in the window.
    virtual void reveal(const QString &path) = 0;
    // Calls reply exactly once, now or later on the main thread, with a text preview,
    // an image preview or a failure for that path.
    virtual void preview(const QString &path, PreviewReply reply) = 0;
};

} // namespace Remote::Protocol
