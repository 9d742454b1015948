/*
 * Builds a replay memory backed by a private record file, passing the replay store's size, read,
 * write and resize calls straight through to that file. When the file cannot be opened, the store
 * handed to withStore, together with the path and capacity, is null.
 */
#include "remote_server/replay_memory_file.h"

#include "platform/private_file.h"

namespace Remote::Server {

namespace {

class PrivateFileStore : public Protocol::RemoteReplayStore
{
public:
    explicit PrivateFileStore(std::unique_ptr<Platform::PrivateRecordFile> file)
        : m_file(std::move(file))
    {
    }
    qint64 size() const override { return m_file->size(); }
    bool readAt(qint64 offset, void *data, qint64 size) const override
    {
        return m_file->readAt(offset, data, size);
    }
    bool writeAt(qint64 offset, const void *data, qint64 size) override
    {
        return m_file->writeAt(offset, data, size);
    }
    bool resize(qint64 size) override { return m_file->resize(size); }

private:
    std::unique_ptr<Platform::PrivateRecordFile> m_file;
};

} // namespace

std::shared_ptr<Protocol::RemoteReplayMemory> replayMemoryInFile(const QString &path,
                                                                 qsizetype capacity)
{
    std::unique_ptr<Protocol::RemoteReplayStore> store;
    if (auto file = Platform::PrivateRecordFile::open(path))
        store = std::make_unique<PrivateFileStore>(std::move(file));
    return Protocol::RemoteReplayMemory::withStore(std::move(store), path, capacity);
}

} // namespace Remote::Server
