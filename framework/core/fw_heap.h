#pragma once
// How the C library's heap serves a program that loads long lists.
#include <cstddef>

// Set once at start-up, before anything is allocated in earnest: the memory a
// long list frees stays with the program for the next one, instead of going
// back to the system and coming again page by page.
void InitHeapSettings();

// The memory of domain objects (TPDObject's operator new and delete). Objects
// of one size share runs of memory, and once a process holds some megabytes
// of them, further runs come in blocks the system can map with large pages:
// the first long list of a process no longer takes a page fault for every
// dozen of its rows. Freed memory is kept for objects made later.
void *AllocObjectMemory(std::size_t Size);
void FreeObjectMemory(void *Ptr, std::size_t Size);
// Bytes the object memory has taken from the system so far.
std::size_t ObjectMemoryReserved();
