#include "module.h"

#include <mbctype.h>
#include <windows.h>

#include "exact_path_win32.h"
#include "path_limits.h"

bool ReadExecutablePath(CString& path) {
    // Read wide, so that no best-fit conversion can name another file; room for more than the
    // limit, so that a path beyond it is seen whole and refused by the caller.
    wchar_t wide[2 * kMaxPath];
    const DWORD size = sizeof wide / sizeof wide[0];
    const DWORD length = ::GetModuleFileNameW(/*hModule=*/nullptr, wide, size);
    if (length == 0 || length >= size) return false;
    return ToExactAnsiPath(wide, path);
}

bool IsLeadByte(unsigned char byte) {
    // The start-up set the run-time library's multibyte code page to the ANSI code page.
    return _ismbblead(byte) != 0;
}
