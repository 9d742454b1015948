// Pages given back before a buffer is freed: only whole pages inside the range read as
// zeros afterwards, so nothing around it in the same pages is lost, and small buffers
// are left as they are.

#include "platform/native_memory.h"

#include "testsupport/test_main.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>

class TestNativeMemory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyWholePagesInsideTheRangeAreDropped()
    {
        const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
        const std::size_t size = 40 << 20;
        const std::unique_ptr<char[]> memory(new char[size]);
        std::fill(memory.get(), memory.get() + size, 'x');
        // The range starts and ends inside pages, as a string's characters do.
        char *const start = memory.get() + page * 3 + 100;
        const std::size_t length = size - page * 6;
        Platform::dropPagesGradually(start, length);
        const auto alignedDown = [page](const char *at) {
            return reinterpret_cast<char *>(reinterpret_cast<std::uintptr_t>(at) / page * page);
        };
        char *const firstWhole = alignedDown(start + page - 1);
        char *const lastWhole = alignedDown(start + length);
        QVERIFY(std::all_of(memory.get(), firstWhole, [](char c) { return c == 'x'; }));
        QVERIFY(std::all_of(firstWhole, lastWhole, [](char c) { return c == 0; }));
        QVERIFY(std::all_of(lastWhole, memory.get() + size, [](char c) { return c == 'x'; }));
    }

    void smallBuffersAreLeftAlone()
    {
        const std::size_t size = 1 << 20;
        const std::unique_ptr<char[]> memory(new char[size]);
        std::fill(memory.get(), memory.get() + size, 'x');
        Platform::dropPagesGradually(memory.get(), size);
        QVERIFY(std::all_of(memory.get(), memory.get() + size, [](char c) { return c == 'x'; }));
    }
};

VEL_TEST_MAIN_CORE(TestNativeMemory)
#include "test_native_memory.moc"
