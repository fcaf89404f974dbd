#include "library_loader.h"

#include <windows.h>

bool SearchSystemFolderOnly() {
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    FARPROC found = ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories");
    if (!found) return false;
    auto setDefaultDllDirectories =
        reinterpret_cast<SetDefaultDllDirectoriesFunction>(reinterpret_cast<void (*)()>(found));
    return setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != 0;
}

void LeaveCurrentFolderOutOfSearch() {
    ::SetDllDirectoryA("");  // the empty text: null would put the current directory back
}

void LoadSystemLibrary(const char* name) {
    // Wide, so that a system folder outside the code page is named exactly too; with room for
    // the backslash and the name after the longest folder.
    wchar_t path[MAX_PATH + 32];
    UINT length = ::GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    path[length] = L'\\';
    do {
        path[++length] = static_cast<unsigned char>(*name);  // the NUL goes too
    } while (*name++);
    ::LoadLibraryExW(path, /*hFile=*/nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
