#pragma once

#include "platform/workspace.h"

#include <QColor>
#include <QList>
#include <QPixmap>

namespace Platform {

// Records what would have been opened or revealed and answers icon requests with plain
// squares (blue for folders, grey for files), counting them.
class FakeWorkspace final : public Workspace
{
public:
    bool openUrl(const QUrl &url) override
    {
        m_opened.append(url);
        return true;
    }
    bool openPath(const QString &path) override
    {
        m_openedPaths.append(path);
        return true;
    }
    void reveal(const QStringList &paths) override { m_revealed.append(paths); }
    QIcon iconFor(const QString &, bool isFolder) override
    {
        ++m_iconRequests;
        QPixmap square(32, 32);
        square.fill(isFolder ? QColor(40, 120, 200) : QColor(200, 200, 200));
        return QIcon(square);
    }

    const QList<QUrl> &opened() const { return m_opened; }
    const QStringList &openedPaths() const { return m_openedPaths; }
    const QList<QStringList> &revealed() const { return m_revealed; }
    int iconRequests() const { return m_iconRequests; }

private:
    QList<QUrl> m_opened;
    QStringList m_openedPaths;
    QList<QStringList> m_revealed;
    int m_iconRequests = 0;
};

} // namespace Platform
