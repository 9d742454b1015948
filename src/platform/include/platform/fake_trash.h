#pragma once

#include "platform/trash.h"

#include <QHash>
#include <QSet>

namespace Platform {

// A Trash inside a given folder: items are renamed into it under numbered names and
// remembered for putting back. Chosen paths can be made to fail. Installs itself as
// the process's Trash while it lives.
class FakeTrash final : public Trash
{
public:
    explicit FakeTrash(const QString &folder);
    ~FakeTrash() override;

    void failTrashingOf(const QString &path) { m_failing.insert(path); }
    // Successes without a reported location (some trash services give none).
    void setReportsLocations(bool reports) { m_reportsLocations = reports; }

    TrashOutcome moveToTrash(const QString &path) override;
    int putBack(const QString &trashedPath, const QString &formerPath) override;
    std::optional<QString> originalPath(const QString &trashedPath) override;

private:
    QString m_folder;
    QHash<QString, QString> m_former;
    QSet<QString> m_failing;
    bool m_reportsLocations = true;
    int m_next = 1;
};

} // namespace Platform
