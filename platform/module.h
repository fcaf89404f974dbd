#pragma once

#include "afx_string.h"

// The full path of the running executable in the ANSI code page, exactly (or its short form
// where only that can be held exactly). False when the system gives none, or none that the code
// page can hold; a path too long for the caller's limits comes back whole, never cut.
bool ReadExecutablePath(CString& path);

// True when `byte` begins a double-byte character in the ANSI code page.
bool IsLeadByte(unsigned char byte);
