#include "module.h"

#include <mbctype.h>
#include <windows.h>

#include "exact_path_win32.h"

bool ReadExecutablePath(wchar_t* buffer, unsigned room) {
    const DWORD length = ::GetModuleFileNameW(/*hModule=*/nullptr, buffer, room);
    // A path that filled the buffer was cut short.
    return length != 0 && length < room;
}

bool ExecutablePathInAnsi(const wchar_t* widePath, CString& path) {
    // Converted without best fit, so that no look-alike can name another file.
    return ToExactAnsiPath(widePath, path);
}

bool IsLeadByte(unsigned char byte) {
    // The start-up set the run-time library's multibyte code page to the ANSI code page.
    return _ismbblead(byte) != 0;
}

bool IsSuperscriptDigit(const char* text, int bytes) {
    wchar_t wide[2];
    const int length = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, bytes, wide, 2);
    return length == 1 && (wide[0] == 0xB9 || wide[0] == 0xB2 || wide[0] == 0xB3);
}
