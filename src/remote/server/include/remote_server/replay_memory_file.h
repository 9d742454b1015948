#pragma once

#include "remote_protocol/remote_replay_memory.h"

#include <QString>

#include <memory>

namespace Remote::Server {

// A memory of opened boxes kept in the owner-only file at `path`, so that a recorded
// message stays refused after the application restarts. When the file cannot be used as
// an owner-only regular file of this user, the memory works without it.
std::shared_ptr<Protocol::RemoteReplayMemory>
replayMemoryInFile(const QString &path,
                   qsizetype capacity = Protocol::RemoteReplayMemory::defaultCapacity);

} // namespace Remote::Server
