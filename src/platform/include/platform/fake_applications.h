#pragma once

#include "platform/applications.h"

#include <QHash>
#include <QPair>

namespace Platform {

// A fixed set of applications for tests: types, what opens them, the default of each,
// and a record of the launches and default changes asked for.
class FakeApplications final : public Applications
{
public:
    QHash<QString, QString> types;                        // path -> content type
    QHash<QString, QList<DesktopApplication>> registered; // content type -> applications
    QHash<QString, DesktopApplication> defaults;          // content type -> default
    QList<DesktopApplication> all;
    std::optional<QString> refuseDefaultChange;  // the error text, when set
    QList<QPair<QString, QStringList>> launched; // application id, paths
    bool launchSucceeds = true;

    std::optional<QString> contentType(const QString &path) override
    {
        return types.contains(path) ? std::optional(types.value(path)) : std::nullopt;
    }
    QList<DesktopApplication> applicationsFor(const QString &contentType) override
    {
        return registered.value(contentType);
    }
    std::optional<DesktopApplication> defaultFor(const QString &contentType) override
    {
        return defaults.contains(contentType) ? std::optional(defaults.value(contentType))
                                              : std::nullopt;
    }
    QList<DesktopApplication> allApplications() override { return all; }
    std::optional<QString> setDefault(const QString &applicationId,
                                      const QString &contentType) override
    {
        if (refuseDefaultChange)
            return refuseDefaultChange;
        for (const DesktopApplication &app : all + registered.value(contentType))
            if (app.id == applicationId) {
                defaults.insert(contentType, app);
                return std::nullopt;
            }
        return QStringLiteral("unknown application");
    }
    bool launch(const QString &applicationId, const QStringList &paths) override
    {
        launched.append({applicationId, paths});
        return launchSucceeds;
    }
    QIcon icon(const QString &) override { return {}; }
};

} // namespace Platform
