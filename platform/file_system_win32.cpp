#include "file_system.h"

#include <windows.h>

bool GetTempFolderPath(CString& path) {
    const DWORD size = 4096;
    char buffer[size];
    DWORD length = ::GetTempPathA(size, buffer);
    if (length == 0 || length >= size) return false;
    path = CString(buffer, static_cast<int>(length));
    return true;
}

bool SetCurrentFolder(const char* path) {
    return ::SetCurrentDirectoryA(path) != 0;
}

bool CreateFolder(const char* path) {
    return ::CreateDirectoryA(path, /*lpSecurityAttributes=*/nullptr) != 0;
}

bool RemoveFolder(const char* path) {
    return ::RemoveDirectoryA(path) != 0;
}

bool DeleteNamedFile(const char* name) {
    return ::DeleteFileA(name) != 0;
}
