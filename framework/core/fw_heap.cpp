#include "fw_heap.h"
#if defined(__GLIBC__)
#include <malloc.h>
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
