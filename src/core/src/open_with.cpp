/*
 * Answers "open with" questions for a path through Platform::Applications: its content type and a
 * readable name for it, the applications that can open it sorted by display name, and its default.
 * It also sets a default application for a type and launches an application on paths.
 */
#include "core/open_with.h"

#include "core/interface_locale.h"
#include "core/mime_comment.h"
#include "platform/applications.h"

#include <QCollator>
#include <QMimeDatabase>
#include <QSet>

#include <algorithm>

namespace Core::OpenWith {

std::optional<QString> contentType(Platform::Applications &apps, const QString &path)
{
    return apps.contentType(path);
}

QString typeDescription(const QString &contentType)
{
    const QMimeType type = QMimeDatabase().mimeTypeForName(contentType);
    // Falls back from the MIME comment to the type's preferred suffix, then to the raw type name
    // for a type the database does not know.
    if (const QString comment = type.isValid() ? mimeComment(type) : QString(); !comment.isEmpty())
        return comment;
    if (type.isValid() && !type.preferredSuffix().isEmpty())
        return QLatin1Char('.') + type.preferredSuffix();
    return contentType;
}

QList<Platform::DesktopApplication> applicationsToOpen(Platform::Applications &apps,
                                                       const QString &path)
{
    const auto type = apps.contentType(path);
    if (!type)
        return {};
    QList<Platform::DesktopApplication> candidates = apps.applicationsFor(*type);
    // The default is appended so it is offered even when applicationsFor leaves it out; the id
    // check below drops it when it was already there.
    if (const auto fallback = apps.defaultFor(*type))
        candidates.append(*fallback);
    QList<Platform::DesktopApplication> kept;
    QSet<QString> seen;
    for (const Platform::DesktopApplication &app : candidates)
        if (!seen.contains(app.id)) {
            seen.insert(app.id);
            kept.append(app);
        }
    QCollator collator(interfaceLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A stable sort keeps the list's order for names that compare equal, ignoring case, in the
    // interface locale's collation.
    std::stable_sort(kept.begin(), kept.end(), [&](const auto &a, const auto &b) {
        return collator.compare(applicationDisplayName(a), applicationDisplayName(b)) < 0;
    });
    return kept;
}

std::optional<Platform::DesktopApplication> defaultApplication(Platform::Applications &apps,
                                                               const QString &path)
{
    const auto type = apps.contentType(path);
    return type ? apps.defaultFor(*type) : std::nullopt;
}

QString applicationDisplayName(const Platform::DesktopApplication &app)
{
    const QString suffix = QStringLiteral(".app");
    // The size check keeps a name that is only ".app" from becoming empty; "Preview.app" shows as
    // "Preview".
    if (app.name.endsWith(suffix) && app.name.size() > suffix.size())
        return app.name.chopped(suffix.size());
    return app.name;
}

Result<void> setDefaultApplication(Platform::Applications &apps, const QString &applicationId,
                                   const QString &contentType)
{
    if (const auto failure = apps.setDefault(applicationId, contentType))
        return fail(*failure);
    return {};
}

bool open(Platform::Applications &apps, const QString &applicationId, const QStringList &paths)
{
    // An empty path list launches nothing and gives false.
    return !paths.isEmpty() && apps.launch(applicationId, paths);
}

} // namespace Core::OpenWith
