#include "file_check.h"

#include <windows.h>

UniqueFile OpenFileToCheck(const char* path) {
    return UniqueFile(::CreateFileA(path,
                                    // Read to compare, write attributes to clear read-only, delete.
                                    DELETE | FILE_READ_DATA | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                    /*dwShareMode=*/0,  // nobody changes or replaces it meanwhile
                                    /*lpSecurityAttributes=*/nullptr,
                                    OPEN_EXISTING,
                                    // A link or junction is opened itself, not what it leads to.
                                    FILE_FLAG_OPEN_REPARSE_POINT,
                                    /*hTemplateFile=*/nullptr));
}

bool ReadOpenFileFacts(const UniqueFile& file, OpenFileFacts& facts) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(file.get(), &info)) return false;
    facts.size = info.nFileSizeHigh ? ~0UL : info.nFileSizeLow;
    facts.reparsePoint = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    facts.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return true;
}

bool ReadOnce(const UniqueFile& file, void* buffer, unsigned long count, unsigned long& read) {
    DWORD got = 0;
    const bool done = ::ReadFile(file.get(), buffer, count, &got, /*lpOverlapped=*/nullptr) != 0;
    read = got;
    return done;
}

bool DeleteOnClose(const UniqueFile& file, bool readOnly) {
    if (readOnly) {
        // Times of zero are left as they are; the other attributes matter no more to a file
        // that goes.
        FILE_BASIC_INFO basic = {};
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        ::SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic);
    }
    FILE_DISPOSITION_INFO disposition = {/*DeleteFile=*/TRUE};
    return ::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool OwnedByThisUser(const char* path) {
    // The owner alone, in self-relative form: a SID at most, behind the descriptor's header.
    alignas(8) BYTE descriptor[sizeof(SECURITY_DESCRIPTOR) + SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof descriptor;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!::GetFileSecurityA(path, OWNER_SECURITY_INFORMATION, descriptor, size, &size) ||
        !::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner) {
        return false;
    }
    HANDLE opened = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &opened)) return false;
    const UniqueToken token(opened);
    // TOKEN_USER and TOKEN_OWNER both begin with the SID's address, the SID behind it.
    const TOKEN_INFORMATION_CLASS kinds[] = {TokenUser, TokenOwner};
    for (TOKEN_INFORMATION_CLASS kind : kinds) {
        alignas(8) BYTE info[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
        DWORD length = sizeof info;
        if (::GetTokenInformation(token.get(), kind, info, length, &length) &&
            ::EqualSid(owner, *reinterpret_cast<PSID*>(info))) {
            return true;
        }
    }
    return false;
}
