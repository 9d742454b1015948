#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Platform {

// One installed application as its desktop entry describes it: the entry's id (its file
// name, "org.example.Viewer.desktop"), its name in the interface language and the file
// of the entry.
struct DesktopApplication
{
    QString id;
    QString name;
    QString entryPath;

    bool operator==(const DesktopApplication &) const = default;
};

// The desktop's applications and the content types of files: which applications open
// a type, which one is the default, and changing that default. Applications are only
// ever started through their desktop entries with the files as arguments, never
// through a shell.
class Applications
{
public:
    virtual ~Applications() = default;

    // The content type (a MIME type) of the file: from its name, and from its first
    // bytes when the name does not tell; special files (FIFOs, devices) are never read.
    // None when the file cannot be examined (missing, no permission).
    virtual std::optional<QString> contentType(const QString &path) = 0;
    // The applications registered for the type (its own and those of the types it
    // derives from), in the desktop's order.
    virtual QList<DesktopApplication> applicationsFor(const QString &contentType) = 0;
    virtual std::optional<DesktopApplication> defaultFor(const QString &contentType) = 0;
    // Every application the desktop shows in its menus.
    virtual QList<DesktopApplication> allApplications() = 0;
    // Makes the application the default for the type in the user's mimeapps.list. The
    // desktop's error text on failure.
    virtual std::optional<QString> setDefault(const QString &applicationId,
                                              const QString &contentType) = 0;
    // Starts the application on the files. False when it is unknown or did not start.
    virtual bool launch(const QString &applicationId, const QStringList &paths) = 0;
    // The application's icon from the icon theme or its icon file; null when none.
    virtual QIcon icon(const QString &applicationId) = 0;
};

std::unique_ptr<Applications> makeDesktopApplications();

} // namespace Platform
