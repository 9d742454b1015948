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
    using ListReply = std::function<void(const std::optional<QList<RemoteEntry>> &)>;
    using ShelfReply = std::function<void(const QList<RemoteShelfSection> &)>;

    virtual ~RemoteFileSource() = default;

    // Calls reply once, now or later on the main thread, with the sidebar places; a
    // source that goes first drops the reply.
    virtual void shelf(ShelfReply reply) = 0;
    // Calls reply once, now or later on the main thread, with the folder's entries, or
    // nothing when the folder cannot be read; a source that goes first drops the reply.
    virtual void list(const QString &folder, ListReply reply) = 0;
    // Shows the folder, or the folder that holds the file, in the window, now or once
    // the disk has said which it is.
    virtual void reveal(const QString &path) = 0;
    // Calls reply exactly once, now or later on the main thread, with a text preview,
    // an image preview or a failure for that path.
    virtual void preview(const QString &path, PreviewReply reply) = 0;
};

} // namespace Remote::Protocol
