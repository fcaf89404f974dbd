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

UniqueFile OpenFileHandle(const char* name, bool write, bool create) {
    return UniqueFile(::CreateFileA(name,
                                    write ? GENERIC_WRITE : GENERIC_READ,
                                    /*dwShareMode=*/0,  // nobody else may open it meanwhile
                                    /*lpSecurityAttributes=*/nullptr,
                                    create ? CREATE_ALWAYS : OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL,
                                    /*hTemplateFile=*/nullptr));
}

bool WriteOnce(const UniqueFile& file, const void* data, unsigned long count, unsigned long& written) {
    DWORD done = 0;
    const BOOL ok = ::WriteFile(file.get(), data, count, &done, /*lpOverlapped=*/nullptr);
    written = done;
    return ok != 0;
}

UniqueFile CreateNewFileHandle(const char* name, bool& exists) {
    UniqueFile file(::CreateFileA(name, GENERIC_WRITE,
                                  /*dwShareMode=*/0,  // nobody else may open it meanwhile
                                  /*lpSecurityAttributes=*/nullptr,
                                  CREATE_NEW,  // never an existing file: none is truncated
                                  FILE_ATTRIBUTE_NORMAL,
                                  /*hTemplateFile=*/nullptr));
    exists = !file.is_valid() && ::GetLastError() == ERROR_FILE_EXISTS;
    return file;
}
