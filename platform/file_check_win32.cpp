#include "file_check.h"

#include <windows.h>

#include "process_user_win32.h"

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

namespace {

// True when `sid` is the token's user or the owner the token gives new objects.
bool IsThisUser(PSID sid) {
    const ProcessUser& user = GetProcessUser();
    return (user.user && ::EqualSid(sid, user.user)) || (user.owner && ::EqualSid(sid, user.owner));
}

Trustee WhoIs(PSID sid) {
    if (IsThisUser(sid)) return Trustee::ThisUser;
    if (::IsWellKnownSid(sid, WinLocalSystemSid)) return Trustee::System;
    return ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ? Trustee::Administrators : Trustee::Other;
}

}  // namespace

bool OwnedByThisUser(const char* path) {
    // The owner alone, in self-relative form: a SID at most, behind the descriptor's header.
    alignas(8) BYTE descriptor[sizeof(SECURITY_DESCRIPTOR) + SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof descriptor;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    return ::GetFileSecurityA(path, OWNER_SECURITY_INFORMATION, descriptor, size, &size) &&
           ::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) && owner && IsThisUser(owner);
}

bool ReadFolderSecurity(const char* path, FolderSecurity& security) {
    // Owner and DACL in self-relative form: a few hundred bytes for a temporary folder; one
    // that does not fit here is unreadable.
    alignas(8) BYTE descriptor[4096];
    DWORD size = sizeof descriptor;
    PSID owner = nullptr;
    BOOL defaulted = FALSE, present = FALSE;
    ACL* dacl = nullptr;
    if (!::GetFileSecurityA(path, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, descriptor, size, &size) ||
        !::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner ||
        !::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) {
        return false;
    }
    security.owner = WhoIs(owner);
    security.nullDacl = !present || !dacl;
    security.count = security.nullDacl ? 0 : dacl->AceCount;
    if (security.count > FolderSecurity::kMostEntries) return false;
    const BYTE* next = reinterpret_cast<const BYTE*>(dacl + 1);
    for (unsigned i = 0; i < security.count; ++i) {
        // Every kind of entry holds its mask right after its header; the plain allowing and
        // denying kinds hold the SID next. Any other kind is taken as allowing someone else.
        const ACCESS_ALLOWED_ACE* ace = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(next);
        const BYTE type = ace->Header.AceType;
        AccessEntry& entry = security.entries[i];
        entry.rights = ace->Mask;
        entry.who = type <= ACCESS_DENIED_ACE_TYPE ? WhoIs(const_cast<DWORD*>(&ace->SidStart)) : Trustee::Other;
        entry.allows = type != ACCESS_DENIED_ACE_TYPE;
        entry.inheritOnly = (ace->Header.AceFlags & INHERIT_ONLY_ACE) != 0;
        next += ace->Header.AceSize;
    }
    return true;
}
