#include "code_page.h"

#include <mbctype.h>
#include <windows.h>

bool IsLeadByte(unsigned char byte) {
    // The start-up set the run-time library's multibyte code page to the ANSI code page.
    return _ismbblead(byte) != 0;
}

bool IsSuperscriptDigit(const char* text, int bytes) {
    wchar_t wide[2];
    const int length = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, bytes, wide, 2);
    return length == 1 && (wide[0] == 0xB9 || wide[0] == 0xB2 || wide[0] == 0xB3);
}
