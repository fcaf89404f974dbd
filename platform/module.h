#pragma once

#include "afx_string.h"

// The full path of the running executable in the ANSI code page, exactly (or its short form
// where only that can be held exactly). False when the system gives none, or none that the code
// page can hold; a path too long for the caller's limits comes back whole, never cut.
bool ReadExecutablePath(CString& path);

// True when `byte` begins a double-byte character in the ANSI code page.
bool IsLeadByte(unsigned char byte);

// The bytes of the character that begins at `index` of a text of `length` bytes: two for a
// lead byte with a byte after it (whatever that byte's value), else one. Every scan of a text
// steps by this, so that a trail byte is never taken for a character of its own.
inline int CharacterBytes(const char* text, int index, int length) {
    return IsLeadByte(static_cast<unsigned char>(text[index])) && index + 1 < length ? 2 : 1;
}
