#pragma once

// Message box styles the framework looks at (their Win32 values).
const unsigned kMessageBoxIconMask = 0x000000F0;         // MB_ICONMASK
const unsigned kMessageBoxIconExclamation = 0x00000030;  // MB_ICONEXCLAMATION

// Shows a modal message box with no owner window and returns the button the user chose. The
// text is in the ANSI code page, the caption wide.
int ShowMessageBox(const char* text, const wchar_t* caption, unsigned type);
