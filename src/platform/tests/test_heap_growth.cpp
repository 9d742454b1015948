/*
 * Checks that pre-faulting memory with Platform::populateWritable and Platform::supplyHeapRoom
 * leaves existing contents untouched. It also checks that untouched anonymous pages come back
 * resident and zero-filled. A range that is unmapped, null or read-only must make populateWritable
 * return false. Each test sizes its memory in pages taken from sysconf.
 */
#include "platform/heap_growth.h"

#include "testsupport/test_main.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

class TestHeapGrowth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void suppliedPagesKeepWhatTheyHold();
    void untouchedPagesAreSuppliedEmpty();
    void aRangeNotMappedIsLeftAlone();
};

// Written memory, the range starting and ending inside pages: neither the range nor
// the memory around it in those pages changes.
void TestHeapGrowth::suppliedPagesKeepWhatTheyHold()
{
    const long page = ::sysconf(_SC_PAGESIZE);
    // Four pages, so the range from half a page to two and a half pages starts and ends inside
    // pages and has written memory on both sides.
    std::vector<unsigned char> memory(std::size_t(page) * 4);
    for (std::size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<unsigned char>(i * 7 + 1);
    const std::vector<unsigned char> before = memory;
    Platform::populateWritable(memory.data() + page / 2, qsizetype(page) * 2);
    QVERIFY(memory == before);

    // A heap block written before supplyHeapRoom must still hold its bytes afterwards.
    auto *held = static_cast<char *>(std::malloc(256));
    std::memset(held, 'x', 256);
    Platform::supplyHeapRoom();
    QCOMPARE(QByteArray(held, 256), QByteArray(256, 'x'));
    std::free(held);
}

void TestHeapGrowth::untouchedPagesAreSuppliedEmpty()
{
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::size_t size = std::size_t(page) * 8;
    // A private anonymous mapping that is never touched, so none of its pages is resident before
    // the call.
    void *fresh = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    QVERIFY(fresh != MAP_FAILED);
    // Unmaps on every exit from the test, including a QSKIP or a failed check.
    const std::unique_ptr<void, std::function<void(void *)>> unmap(
        fresh, [size](void *p) { ::munmap(p, size); });
    // A false return on a fresh writable mapping is taken as lack of kernel support, and the test
    // skips.
    if (!Platform::populateWritable(fresh, qsizetype(size)))
        QSKIP("this kernel cannot supply pages ahead");
    // mincore writes one byte per page. The mapping is eight pages, so eight bytes are needed.
    std::vector<unsigned char> resident(8);
    QCOMPARE(::mincore(fresh, size, resident.data()), 0);
    // The lowest bit of each byte is set when that page is resident.
    for (const unsigned char pageIn : resident)
        QVERIFY(pageIn & 1);
    const auto *bytes = static_cast<const unsigned char *>(fresh);
    // Populated pages of an anonymous mapping must read as zero.
    QVERIFY(std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; }));
}

void TestHeapGrowth::aRangeNotMappedIsLeftAlone()
{
    const long page = ::sysconf(_SC_PAGESIZE);
    void *gone = ::mmap(nullptr, std::size_t(page), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    QVERIFY(gone != MAP_FAILED);
    ::munmap(gone, std::size_t(page));
    QVERIFY(!Platform::populateWritable(gone, qsizetype(page)));
    QVERIFY(!Platform::populateWritable(nullptr, qsizetype(page)));

    // Memory that may only be read stays unwritable.
    void *readOnly =
        ::mmap(nullptr, std::size_t(page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    QVERIFY(readOnly != MAP_FAILED);
    // A readable but unwritable page must also be refused.
    QVERIFY(!Platform::populateWritable(readOnly, qsizetype(page)));
    ::munmap(readOnly, std::size_t(page));
}

VEL_TEST_MAIN_CORE(TestHeapGrowth)
#include "test_heap_growth.moc"
