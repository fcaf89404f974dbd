#pragma once

// The ANSI code page's double-byte characters, for scans of 8-bit text.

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
