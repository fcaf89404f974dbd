/*
 * Gives a test a working folder of its own and small file helpers to use in it. The constructor
 * saves the current directory, creates a uniquely named folder and moves into it; the destructor
 * moves back and deletes the tree. The helpers are static and resolve names against the current
 * directory, so a bare name reaches the scratch folder only while an instance is alive.
 */
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include "file_system.h"
#include "work_folder.h"

namespace {

std::string CurrentDirectory() {
    char buffer[MAX_PATH * 4];
    DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    return std::string(buffer, length);
}

void RemoveTree(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            // Following "." would recurse without end, and ".." would climb into the parent
            // folder; continue still runs FindNextFileA.
            if (name == "." || name == "..") continue;
            const std::string child = path + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                // DeleteFileA refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // Succeeds only on an empty folder, hence the contents go first.
    RemoveDirectoryA(path.c_str());
}

}  // namespace

ScratchFolder::ScratchFolder() : m_previous(CurrentDirectory()) {
    CString temp, name;
    EXPECT_TRUE(GetTempFolderPath(temp));
    EXPECT_TRUE(CreateUniqueName(name));
    m_path = std::string(temp) + "platform-test-" + std::string(name);
    EXPECT_TRUE(CreateDirectoryA(m_path.c_str(), nullptr));
    EXPECT_TRUE(SetCurrentDirectoryA(m_path.c_str()));
}

ScratchFolder::~ScratchFolder() {
    // Windows will not remove a process's current directory, so leave it before deleting.
    SetCurrentDirectoryA(m_previous.c_str());
    RemoveTree(m_path);
}

void ScratchFolder::WriteFile(const std::string& name, const std::string& bytes) {
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(written, bytes.size());
}

std::string ScratchFolder::ReadFile(const std::string& name) {
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // The marker tells a file that cannot be opened from an empty one, which gives "".
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

bool ScratchFolder::Exists(const std::string& name) {
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

