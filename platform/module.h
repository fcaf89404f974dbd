#pragma once

#include "afx_string.h"

// Reads the full path of the running executable as the system gives it, in UTF-16 (wide), into
// `buffer` of `room` characters with its NUL. False when the system gives none, or none that
// fits.
bool ReadExecutablePath(wchar_t* buffer, unsigned room);

// The executable's path `widePath` in the ANSI code page exactly, or its short form where only
// that can be held exactly (the whole path is shortened then, its file name too). False when
// neither can be held.
bool ExecutablePathInAnsi(const wchar_t* widePath, CString& path);

// True when `byte` begins a double-byte character in the ANSI code page.
bool IsLeadByte(unsigned char byte);

// True when the `bytes` bytes at `text` are one character in the ANSI code page, a superscript
// one, two or three (U+00B9, U+00B2, U+00B3), which the system takes for digits in device names.
bool IsSuperscriptDigit(const char* text, int bytes);

// The bytes of the character that begins at `index` of a text of `length` bytes: two for a
// lead byte with a byte after it (whatever that byte's value), else one. Every scan of a text
// steps by this, so that a trail byte is never taken for a character of its own.
inline int CharacterBytes(const char* text, int index, int length) {
    return IsLeadByte(static_cast<unsigned char>(text[index])) && index + 1 < length ? 2 : 1;
}
