#include "module.h"

#include <mbctype.h>
#include <windows.h>

CString GetExecutablePath() {
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(/*hModule=*/nullptr, path, MAX_PATH);
    path[MAX_PATH - 1] = '\0';  // a truncated path may lack its NUL on older systems
    return CString(path);
}

bool IsLeadByte(unsigned char byte) {
    // The start-up set the run-time library's multibyte code page to the ANSI code page.
    return _ismbblead(byte) != 0;
}
