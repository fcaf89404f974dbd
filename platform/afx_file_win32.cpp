#include "afx_file.h"

#include <string.h>
#include <windows.h>

namespace {

// Forms the full path of `name` and checks the limits that every file operation keeps:
// the name and its full path shorter than MAX_PATH, and a volume that answers (unless the
// path is a network path in UNC form).
bool FullPathWithinLimits(const char* name) {
    if (strlen(name) >= MAX_PATH) return false;
    char fullPath[MAX_PATH];
    char* filePart = nullptr;
    DWORD length = ::GetFullPathNameA(name, MAX_PATH, fullPath, &filePart);
    if (length == 0 || length >= MAX_PATH) return false;
    const bool unc = fullPath[0] == '\\' && fullPath[1] == '\\';
    if (unc) return true;
    if (length < 3) return false;
    char root[4] = {fullPath[0], fullPath[1], fullPath[2], '\0'};  // "X:\"
    return ::GetVolumeInformationA(root, /*lpVolumeNameBuffer=*/nullptr, 0,
                                   /*lpVolumeSerialNumber=*/nullptr,
                                   /*lpMaximumComponentLength=*/nullptr,
                                   /*lpFileSystemFlags=*/nullptr,
                                   /*lpFileSystemNameBuffer=*/nullptr, 0) != 0;
}

}  // namespace

bool CFile::GetStatus(const char* name, CFileStatus& status) {
    if (!FullPathWithinLimits(name)) return false;
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA(name, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    ::FindClose(search);
    status.m_attribute = found.dwFileAttributes;
    status.m_size = (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    return true;
}

bool CFile::Open(const char* name, unsigned flags, CFileException* error) {
    m_file.reset();
    if (!FullPathWithinLimits(name)) {
        if (error) *error = CFileException(CFileException::generic, ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    HANDLE file = ::CreateFileA(name,
                                (flags & modeWrite) ? GENERIC_WRITE : GENERIC_READ,
                                /*dwShareMode=*/0,  // nobody else may open it meanwhile
                                /*lpSecurityAttributes=*/nullptr,
                                (flags & modeCreate) ? CREATE_ALWAYS : OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL,
                                /*hTemplateFile=*/nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error) *error = CFileException(CFileException::generic, ::GetLastError());
        return false;
    }
    m_file.reset(file);
    return true;
}

void CFile::Write(const void* data, unsigned long count) {
    if (count == 0) return;
    DWORD written = 0;
    if (!::WriteFile(m_file.get(), data, count, &written, /*lpOverlapped=*/nullptr)) {
        throw CFileException(CFileException::generic, ::GetLastError());
    }
    if (written != count) throw CFileException(CFileException::diskFull, ERROR_DISK_FULL);
}

void CFile::Close() {
    if (!m_file.is_valid()) return;
    if (!::CloseHandle(m_file.release())) {
        throw CFileException(CFileException::generic, ::GetLastError());
    }
}
