#pragma once

// Message box styles the framework looks at (their Win32 values).
const unsigned kMessageBoxIconMask = 0x000000F0;         // MB_ICONMASK
const unsigned kMessageBoxIconExclamation = 0x00000030;  // MB_ICONEXCLAMATION

// Shows a modal message box with no owner window and returns the button the user chose.
int ShowMessageBox(const char* text, const char* caption, unsigned type);
