#include "module.h"

#include <windows.h>

#include "exact_path_win32.h"

bool ReadModuleFileName(wchar_t* buffer, unsigned room) {
    const DWORD length = ::GetModuleFileNameW(/*hModule=*/nullptr, buffer, room);
    // A path that filled the buffer was cut short.
    return length != 0 && length < room;
}

bool ExecutablePathInAnsi(const wchar_t* widePath, CString& path) {
    // Converted without best fit, so that no look-alike can name another file.
    return ToExactAnsiPath(widePath, path);
}
