#include "file_system.h"

#include <windows.h>

#include "exact_path_win32.h"
#include "process_user_win32.h"

bool GetTempFolderPath(CString& path) {
    // Read wide and converted without best fit: "C:\Temp Ł" must not become "C:\Temp L", another
    // folder that may exist and belong to somebody else.
    const DWORD size = 4096;
    wchar_t buffer[size];
    const DWORD length = ::GetTempPathW(size, buffer);
    if (length == 0 || length >= size) return false;
    return ToExactAnsiPath(buffer, path);
}

bool SetCurrentFolder(const char* path) {
    return ::SetCurrentDirectoryA(path) != 0;
}

namespace {

// A security descriptor that grants full control of a folder, and of everything made in it, to
// the process's own user alone, and takes nothing from the folder above.
class PrivateDescriptor {
public:
    PrivateDescriptor() {
        PSID sid = GetProcessUser().user;
        if (!sid) return;
        m_built = ::InitializeAcl(reinterpret_cast<ACL*>(m_acl), sizeof m_acl, ACL_REVISION) &&
                  ::AddAccessAllowedAceEx(reinterpret_cast<ACL*>(m_acl), ACL_REVISION,
                                          OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,  // files and folders in it
                                          FILE_ALL_ACCESS, sid) &&
                  ::InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) &&
                  ::SetSecurityDescriptorDacl(&m_descriptor, /*bDaclPresent=*/TRUE,
                                              reinterpret_cast<ACL*>(m_acl), /*bDaclDefaulted=*/FALSE) &&
                  // Protected: no entry of the temporary folder's is inherited.
                  ::SetSecurityDescriptorControl(&m_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    }

    // Null when the descriptor could not be built.
    SECURITY_ATTRIBUTES* attributes() {
        if (!m_built) return nullptr;
        m_attributes = {sizeof m_attributes, &m_descriptor, /*bInheritHandle=*/FALSE};
        return &m_attributes;
    }

private:
    // The ACL header and one ACE holding the SID.
    alignas(8) BYTE m_acl[sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE];
    SECURITY_DESCRIPTOR m_descriptor = {};
    SECURITY_ATTRIBUTES m_attributes = {};
    bool m_built = false;
};

}  // namespace

bool CreatePrivateFolder(const char* path) {
    PrivateDescriptor descriptor;
    SECURITY_ATTRIBUTES* attributes = descriptor.attributes();
    if (!attributes) return false;
    return ::CreateDirectoryA(path, attributes) != 0;
}

bool RemoveFolder(const char* path) {
    return ::RemoveDirectoryA(path) != 0;
}

bool DeleteNamedFile(const char* name) {
    return ::DeleteFileA(name) != 0;
}

bool EntryExists(const char* path) {
    return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool ClearReadOnly(const char* name) {
    const DWORD attributes = ::GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (!(attributes & FILE_ATTRIBUTE_READONLY)) return false;
    return ::SetFileAttributesA(name, attributes & ~FILE_ATTRIBUTE_READONLY) != 0;
}

bool GetSystemFolderPath(CString& path) {
    wchar_t buffer[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    return ToExactAnsiPath(buffer, path);
}

namespace {

FileTime Ticks(const FILETIME& time) {
    return (static_cast<FileTime>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

FileTime CurrentFileTime() {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    return Ticks(now);
}

void ListFolder(const char* folder, const char* mask, FolderVisitor& visitor) {
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((CString(folder) + mask), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const char* name = found.cFileName;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        const DWORD attributes = found.dwFileAttributes;
        if (!visitor.Visit(FolderEntry{name, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                                       (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0,
                                       Ticks(found.ftLastWriteTime)})) {
            break;
        }
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
}

UniqueFile OpenFolderExclusively(const char* path) {
    return UniqueFile(::CreateFileA(path,
                                    DELETE,
                                    /*dwShareMode=*/0,  // a current directory is never shared for deletion
                                    /*lpSecurityAttributes=*/nullptr,
                                    OPEN_EXISTING,
                                    // A folder can only be opened with backup semantics; a link or
                                    // junction is opened itself, not what it leads to.
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                    /*hTemplateFile=*/nullptr));
}
