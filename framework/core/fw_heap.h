#pragma once
// How the C library's heap serves a program that loads long lists.

// Set once at start-up, before anything is allocated in earnest: the memory a
// long list frees stays with the program for the next one, instead of going
// back to the system and coming again page by page.
void InitHeapSettings();
