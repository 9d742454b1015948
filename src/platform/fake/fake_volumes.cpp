#include "platform/fake_volumes.h"

#include <QMetaObject>

namespace Platform {

void FakeVolumes::eject(const QString &rootPath, EjectDone done)
{
    m_ejectRequests.append(rootPath);
    const auto it = std::find_if(m_volumes.begin(), m_volumes.end(),
                                 [&](const Volume &v) { return v.rootPath == rootPath; });
    const bool ejected = it != m_volumes.end() && it->canEject;
    if (ejected)
        m_volumes.erase(it);
    // Like the desktop's, the answer comes on a later turn of the event loop.
    QMetaObject::invokeMethod(
        this,
        [this, ejected, done = std::move(done)] {
            if (ejected)
                Q_EMIT volumesChanged();
            if (done)
                done(ejected);
        },
        Qt::QueuedConnection);
}

} // namespace Platform
