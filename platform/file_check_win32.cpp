#include "file_check.h"

#include <windows.h>

UniqueFile OpenFileToCheck(const char* path, bool& absent) {
    UniqueFile file(::CreateFileA(path,
                                    DELETE | FILE_READ_DATA | FILE_READ_ATTRIBUTES,
                                    /*dwShareMode=*/0,  // nobody changes or replaces it meanwhile
                                    /*lpSecurityAttributes=*/nullptr,
                                    OPEN_EXISTING,
                                    // A link or junction is opened itself, not what it leads to.
                                    FILE_FLAG_OPEN_REPARSE_POINT,
                                    /*hTemplateFile=*/nullptr));
    absent = !file.is_valid() && ::GetLastError() == ERROR_FILE_NOT_FOUND;
    return file;
}

bool ReadOpenFileFacts(const UniqueFile& file, OpenFileFacts& facts) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(file.get(), &info)) return false;
    facts.size = info.nFileSizeHigh ? ~0UL : info.nFileSizeLow;
    facts.reparsePoint = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return true;
}

bool ReadOnce(const UniqueFile& file, void* buffer, unsigned long count, unsigned long& read) {
    return ::ReadFile(file.get(), buffer, count, &read, /*lpOverlapped=*/nullptr) != 0;
}

bool DeleteOnClose(const UniqueFile& file) {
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
