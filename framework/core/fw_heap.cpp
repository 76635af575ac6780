#include "fw_heap.h"
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

void InitHeapSettings()
{
#if defined(__GLIBC__)
    // glibc gives the top of its heap back to the system as soon as some
    // hundred kilobytes of it are free, and takes larger blocks straight from
    // the system: a list of 100,000 objects (some 60 MB in small blocks),
    // freed and then loaded again, paid for its memory twice, in page faults
    // and in merging and splitting the freed blocks. Up to 128 MB of freed
    // heap now stays for reuse, and blocks under 32 MB (a list's array of
    // items, a column of a long result) come from the heap too.
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
}

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false; // the sanitizer must see every object freed
#else
constexpr bool kPooled = true;
#endif
constexpr std::size_t kGranule = 16;
constexpr std::size_t kMaxPooled = 1024;
constexpr std::size_t kClasses = kMaxPooled / kGranule;
constexpr std::size_t kSmallChunk = 256 * 1024;
constexpr std::size_t kLargeChunk = 2 * 1024 * 1024;
// A process with a few objects of each class keeps to small chunks on
// ordinary pages; a process that loads long lists goes over to large ones.
constexpr std::size_t kSmallTotal = 4 * 1024 * 1024;
constexpr std::size_t kRun = 32 * 1024;

struct FreeSlot
{
    FreeSlot *next;
};

struct ObjectPool
{
    std::mutex lock;
    FreeSlot *free[kClasses] = {};
    // The part of its last run a class has not handed out yet.
    char *runPos[kClasses] = {}, *runEnd[kClasses] = {};
    char *chunkPos = nullptr, *chunkEnd = nullptr;
    std::size_t reserved = 0;

    void newChunk()
    {
        char *p = nullptr;
        std::size_t size = kSmallChunk;
#if defined(__linux__)
        if (reserved >= kSmallTotal) {
            // Twice the size, so that an aligned block lies within: large
            // pages map only aligned blocks.
            void *m = mmap(nullptr, 2 * kLargeChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (m != MAP_FAILED) {
                const auto start = reinterpret_cast<std::uintptr_t>(m);
                const std::uintptr_t aligned = (start + kLargeChunk - 1) & ~std::uintptr_t(kLargeChunk - 1);
                if (aligned > start)
                    munmap(m, aligned - start);
                if (aligned + kLargeChunk < start + 2 * kLargeChunk)
                    munmap(reinterpret_cast<void *>(aligned + kLargeChunk), start + 2 * kLargeChunk - aligned - kLargeChunk);
                p = reinterpret_cast<char *>(aligned);
                size = kLargeChunk;
                madvise(p, size, MADV_HUGEPAGE);
            }
        }
#endif
        if (!p) {
            p = static_cast<char *>(std::malloc(size));
            if (!p)
                throw std::bad_alloc();
        }
        chunkPos = p;
        chunkEnd = p + size;
        reserved += size;
    }

    void *take(std::size_t c)
    {
        if (FreeSlot *s = free[c]) {
            free[c] = s->next;
            return s;
        }
        const std::size_t size = (c + 1) * kGranule;
        if (runEnd[c] - runPos[c] < std::ptrdiff_t(size)) {
            if (chunkEnd - chunkPos < std::ptrdiff_t(size))
                newChunk(); // the rest of the old chunk is too small for anything of this size
            const std::size_t run = std::min<std::size_t>(std::max(kRun, size * 8) / size * size,
                                                         std::size_t(chunkEnd - chunkPos) / size * size);
            runPos[c] = chunkPos;
            runEnd[c] = chunkPos + run;
            chunkPos += run;
        }
        void *p = runPos[c];
        runPos[c] += size;
        return p;
    }
};

ObjectPool &pool()
{
    // Never destroyed: objects may still be freed while the process ends.
    static ObjectPool *p = new ObjectPool;
    return *p;
}

std::size_t classOf(std::size_t Size) { return (Size + kGranule - 1) / kGranule - 1; }
} // namespace

void *AllocObjectMemory(std::size_t Size)
{
    if (!kPooled || Size == 0 || Size > kMaxPooled)
        return ::operator new(Size);
    ObjectPool &p = pool();
    std::lock_guard<std::mutex> g(p.lock);
    return p.take(classOf(Size));
}

void FreeObjectMemory(void *Ptr, std::size_t Size)
{
    if (!Ptr)
        return;
    if (!kPooled || Size == 0 || Size > kMaxPooled) {
        ::operator delete(Ptr);
        return;
    }
    ObjectPool &p = pool();
    const std::size_t c = classOf(Size);
    std::lock_guard<std::mutex> g(p.lock);
    auto *s = static_cast<FreeSlot *>(Ptr);
    s->next = p.free[c];
    p.free[c] = s;
}

std::size_t ObjectMemoryReserved()
{
    ObjectPool &p = pool();
    std::lock_guard<std::mutex> g(p.lock);
    return p.reserved;
}
