#include "os_file.h"

#include <windows.h>

bool SearchFinds(const char* name) {
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA(name, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    ::FindClose(search);
    return true;
}

unsigned long GetFullPath(const char* name, char* buffer, unsigned long room) {
    return ::GetFullPathNameA(name, room, buffer, /*lpFilePart=*/nullptr);
}

bool QueryVolume(const char* root) {
    return ::GetVolumeInformationA(root, /*lpVolumeNameBuffer=*/nullptr, 0,
                                   /*lpVolumeSerialNumber=*/nullptr,
                                   /*lpMaximumComponentLength=*/nullptr,
                                   /*lpFileSystemFlags=*/nullptr,
                                   /*lpFileSystemNameBuffer=*/nullptr, 0) != 0;
}

namespace {

UniqueFile OpenWith(const char* name, DWORD access, DWORD disposition) {
    return UniqueFile(::CreateFileA(name, access,
                                    /*dwShareMode=*/0,  // nobody else may open it meanwhile
                                    /*lpSecurityAttributes=*/nullptr,
                                    disposition,
                                    FILE_ATTRIBUTE_NORMAL,
                                    /*hTemplateFile=*/nullptr));
}

}  // namespace

UniqueFile OpenFileHandle(const char* name, bool write, bool create) {
    return OpenWith(name, write ? GENERIC_WRITE : GENERIC_READ, create ? CREATE_ALWAYS : OPEN_EXISTING);
}

bool WriteOnce(const UniqueFile& file, const void* data, unsigned long count, unsigned long& written) {
    DWORD done = 0;
    const BOOL ok = ::WriteFile(file.get(), data, count, &done, /*lpOverlapped=*/nullptr);
    written = done;
    return ok != 0;
}

UniqueFile CreateNewFileHandle(const char* name, bool& exists) {
    // Never an existing file: none is truncated.
    UniqueFile file = OpenWith(name, GENERIC_WRITE, CREATE_NEW);
    exists = !file.is_valid() && ::GetLastError() == ERROR_FILE_EXISTS;
    return file;
}
