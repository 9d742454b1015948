#pragma once

#include "core/file_ops.h"
#include "core/move_destination_store.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/user_defaults.h"

#include "platform/fake_file_system.h"
#include "platform/fake_trash.h"
#include "platform/path_codec.h"

#include "testsupport/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A temporary tree with a file system that tests can make fail, a fake Trash, a
// private settings file for the move counts, and a count of tessalineFilesChanged
// posts.
struct FileOpsFixture
{
    TestSupport::TempTree tree;
    TestSupport::TempTree settingsFolder;
    Platform::FakeFileSystem fileSystem;
    Platform::FakeTrash trash;
    Core::UserDefaults defaults{settingsFolder.path(QStringLiteral("settings.json"))};
    Core::MoveDestinationStore destinations{defaults};
    Core::NotificationCenter center;
    Core::FileOps ops{{fileSystem, trash, &destinations, &center}};
    QObject context;
    int posts = 0;
    // Every tessalineItemsMoved, joined in order.
    Core::ItemMoves moves;

    FileOpsFixture()
    {
        center.observe(Core::Names::tessalineFilesChanged, &context,
                       [this](const Core::Notification &) { ++posts; });
        center.observe(
            Core::Names::tessalineItemsMoved, &context, [this](const Core::Notification &n) {
                moves +=
                    Core::notificationObject<Core::ItemMoves>(n.object).value_or(Core::ItemMoves{});
            });
    }

    // A failure without its text: the item, the errno and the entry.
    struct FailureCode
    {
        QString path;
        int code = 0;
        QString entry;

        bool operator==(const FailureCode &) const = default;
    };
    template <typename Outcome> static QList<FailureCode> failureCodes(const Outcome &outcome)
    {
        QList<FailureCode> codes;
        for (const Core::ItemFailure &failure : outcome.failures)
            codes.append({failure.path, failure.error.code, failure.entry});
        return codes;
    }

    // The items of an outcome that failed, as paths.
    template <typename Outcome> static QStringList failedPaths(const Outcome &outcome)
    {
        QStringList paths;
        for (const Core::ItemFailure &failure : outcome.failures)
            paths.append(failure.path);
        return paths;
    }
};

// Files whose names are raw bytes, which Qt's file classes cannot name.
namespace RawFiles {

inline QString make(const QString &folder, const QByteArray &name, const QByteArray &content)
{
    QString path = folder;
    path += QLatin1Char('/');
    path += Platform::PathCodec::decode(name);
    const int fd = ::open(Platform::PathCodec::encode(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        (void)!::write(fd, content.constData(), size_t(content.size()));
        ::close(fd);
    }
    return path;
}

inline QByteArray read(const QString &path)
{
    const int fd = ::open(Platform::PathCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArrayLiteral("<missing>");
    QByteArray content(4096, '\0');
    const ssize_t got = ::read(fd, content.data(), size_t(content.size()));
    ::close(fd);
    content.truncate(got < 0 ? 0 : got);
    return content;
}

inline bool exists(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(Platform::PathCodec::encode(path).constData(), &info) == 0;
}

} // namespace RawFiles
