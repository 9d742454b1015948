#pragma once

#include "platform/volumes.h"

#include <QStringList>

namespace Platform {

// Volumes held in memory for tests. Ejecting a listed volume that can be ejected
// removes it and announces the change; anything else fails.
class FakeVolumes final : public Volumes
{
    Q_OBJECT
public:
    QList<Volume> mountedVolumes() const override
    {
        ++m_asks;
        return m_volumes;
    }
    void eject(const QString &rootPath, EjectDone done) override;

    // As a mount or an unmount would.
    void setMounted(QList<Volume> volumes)
    {
        m_volumes = std::move(volumes);
        Q_EMIT volumesChanged();
    }
    const QStringList &ejectRequests() const { return m_ejectRequests; }
    int asks() const { return m_asks; }

private:
    QList<Volume> m_volumes;
    QStringList m_ejectRequests;
    mutable int m_asks = 0;
};

} // namespace Platform
