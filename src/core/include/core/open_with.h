#pragma once

#include "core/result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {
class Applications;
struct DesktopApplication;
} // namespace Platform

namespace Core {

// Which applications open a file, which one does by default, and changing that default
// for every file of the type: what the information panel's open-with menu shows and
// does. Applications are named by their desktop entries and started only through them.
// Main thread; the desktop's answers come from its index of entries, without waiting.
namespace OpenWith {

// The file's content type; none when the file cannot be examined.
std::optional<QString> contentType(Platform::Applications &apps, const QString &path);
// What the interface calls a content type: its description, else "." and its usual
// extension, else the type itself.
QString typeDescription(const QString &contentType);
// The applications registered for the file's type and its default, each once (by
// desktop entry), ordered by display name without regard to case; applications of equal
// names keep the desktop's order. Empty when the type is unknown.
QList<Platform::DesktopApplication> applicationsToOpen(Platform::Applications &apps,
                                                       const QString &path);
std::optional<Platform::DesktopApplication> defaultApplication(Platform::Applications &apps,
                                                               const QString &path);
// The application's name, without a trailing ".app" unless that is all of it.
QString applicationDisplayName(const Platform::DesktopApplication &app);
// Makes the application the default for every file of the type, in the user's
// mimeapps.list.
Result<void> setDefaultApplication(Platform::Applications &apps, const QString &applicationId,
                                   const QString &contentType);
// Opens the files with the application; false when it could not be started.
bool open(Platform::Applications &apps, const QString &applicationId, const QStringList &paths);

} // namespace OpenWith

} // namespace Core
