#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "library_loader.h"
#include "scratch_folder.h"

// The fallback for systems without SetDefaultDllDirectories, tried here where the call exists.
// Wine 8 keeps the current directory in the search after SetDllDirectoryA(""), unlike Windows,
// so that step is not tried here.
namespace {

std::wstring ModulePath(HMODULE module) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return std::wstring(path, length);
}

TEST(LibraryLoaderTest, LoadsTheSystemFoldersLibraryByItsFullPath) {
    ASSERT_EQ(GetModuleHandleW(L"uxtheme.dll"), nullptr) << "loaded before the test";

    LoadSystemLibrary("uxtheme.dll");

    const HMODULE loaded = GetModuleHandleW(L"uxtheme.dll");
    ASSERT_NE(loaded, nullptr);
    wchar_t system[MAX_PATH];
    const std::wstring expected = std::wstring(system, GetSystemDirectoryW(system, MAX_PATH)) + L"\\uxtheme.dll";
    EXPECT_EQ(CompareStringOrdinal(ModulePath(loaded).c_str(), -1, expected.c_str(), -1, /*bIgnoreCase=*/TRUE),
              CSTR_EQUAL);
}

TEST(LibraryLoaderTest, TakesNoLibraryOfThatNameFromTheSearch) {
    ScratchFolder scratch;
    // Our own library, which leaves "<its path>.loaded" when its code runs.
    ASSERT_TRUE(CopyFileA(MARKER_DLL_PATH, "marker_probe.dll", /*bFailIfExists=*/TRUE));
    // Found by name in the current directory, as a search finds it...
    HMODULE byName = LoadLibraryA("marker_probe.dll");
    ASSERT_NE(byName, nullptr);
    FreeLibrary(byName);
    ASSERT_TRUE(DeleteFileA("marker_probe.dll.loaded"));

    // ...but not by the system folder's full path.
    LoadSystemLibrary("marker_probe.dll");

    EXPECT_EQ(GetModuleHandleW(L"marker_probe.dll"), nullptr);
    EXPECT_FALSE(ScratchFolder::Exists("marker_probe.dll.loaded"));
}

}  // namespace
