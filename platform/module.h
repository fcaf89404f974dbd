#pragma once

#include "afx_string.h"

// The full path of the running executable as the system gives it; empty when it gives none.
// A path too long for the caller's limits comes back longer than those limits, never cut.
CString ReadExecutablePath();

// True when `byte` begins a double-byte character in the ANSI code page.
bool IsLeadByte(unsigned char byte);

// Loads the first language resource library "<base><abbreviation>.dll" that exists, for the
// user's and the system's interface languages and last "LOC", as a data file only; null when
// there is none.
void* LoadLanguageLibrary(const char* base);

// Releases a library that LoadLanguageLibrary gave.
void FreeLanguageLibrary(void* library);
