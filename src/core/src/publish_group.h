#pragma once

#include "partial_item.h"

#include <functional>
#include <vector>

namespace Core {

// Whole copies of one batch waiting for their names. A copy is named only once its data
// is on the disk, and one flush of a file system does that for every copy on it, where a
// flush per copy would wait for the disk once per item: a thousand small files would take
// seconds instead of a fraction of one. So the copies wait here and are named together,
// in the order they came, once `maxItems` of them or `maxBytes` of data wait, and when the
// batch ends (the batch calls nameAll, also when it was cancelled). Each copy's outcome
// goes to the function given with it once its new name, too, is on the disk.
class PublishGroup
{
public:
    using Named = std::function<void(Result<QString> path)>;
    static constexpr qsizetype maxItems = 64;
    static constexpr qint64 maxBytes = 64 * 1024 * 1024;

    explicit PublishGroup(Platform::FileSystem &fileSystem) : m_fileSystem(fileSystem) {}
    PublishGroup(const PublishGroup &) = delete;
    PublishGroup &operator=(const PublishGroup &) = delete;

    bool isEmpty() const { return m_waiting.empty(); }
    // `bytes`: the data of the copy, which its flush has to write.
    void add(PartialItem partial, qint64 bytes, PartialItem::NameChooser target, Named named);
    void nameAll();

private:
    struct Waiting
    {
        PartialItem partial;
        PartialItem::NameChooser target;
        Named named;
    };

    Platform::FileSystem &m_fileSystem;
    std::vector<Waiting> m_waiting;
    qint64 m_bytes = 0;
};

} // namespace Core
