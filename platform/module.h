#pragma once

#include "afx_string.h"

// The full path of the running executable, read through a MAX_PATH buffer.
CString GetExecutablePath();

// True when `byte` begins a double-byte character in the run-time library's code page.
bool IsLeadByte(unsigned char byte);
