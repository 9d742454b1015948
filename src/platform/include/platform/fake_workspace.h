#pragma once

#include "platform/workspace.h"

#include <QColor>
#include <QList>
#include <QPixmap>

namespace Platform {

// Records what would have been opened or revealed and answers icon requests with a
// plain square, counting them. Installs itself as the process's workspace while it
// lives.
class FakeWorkspace final : public Workspace
{
public:
    FakeWorkspace() { setWorkspace(this); }
    ~FakeWorkspace() override { setWorkspace(nullptr); }

    bool openUrl(const QUrl &url) override
    {
        m_opened.append(url);
        return true;
    }
    void reveal(const QStringList &paths) override { m_revealed.append(paths); }
    QIcon iconForPath(const QString &) override
    {
        ++m_iconRequests;
        QPixmap square(32, 32);
        square.fill(QColor(40, 120, 200));
        return QIcon(square);
    }

    const QList<QUrl> &opened() const { return m_opened; }
    const QList<QStringList> &revealed() const { return m_revealed; }
    int iconRequests() const { return m_iconRequests; }

private:
    QList<QUrl> m_opened;
    QList<QStringList> m_revealed;
    int m_iconRequests = 0;
};

} // namespace Platform
