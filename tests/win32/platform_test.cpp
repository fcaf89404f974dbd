#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "afx_file.h"
#include "child_process.h"
#include "clean_up.h"
#include "code_page.h"
#include "entry_extraction.h"
#include "executable_path.h"
#include "file_check.h"
#include "file_system.h"
#include "main_program_run.h"
#include "os_file.h"
#include "path_limits.h"
#include "payload_paths.h"
#include "scratch_folder.h"
#include "work_folder.h"

namespace {

std::string CurrentDirectory() {
    char buffer[MAX_PATH * 4];
    DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    return std::string(buffer, length);
}

// A folder chain under the scratch folder whose full path has exactly `length` characters.
std::string MakeFolderOfLength(const std::string& base, size_t length) {
    std::string path = base;
    EXPECT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
    while (path.size() < length) {
        size_t room = length - path.size() - 1;  // one for the separator
        std::string part(room > 100 ? 100 : room, 'd');
        if (room > 100 && room - 100 < 2) part.resize(room - 2);  // leave room for a last part
        path += "\\" + part;
        EXPECT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path.size();
    }
    EXPECT_EQ(path.size(), length);
    return path;
}

TEST(PresenceTest, NamesAndFullPathsOfMaxPathAreAbsentAndCannotBeWritten) {
    ScratchFolder scratch;
    const std::string longName(kMaxPath, 'n');
    EXPECT_FALSE(FileIsPresent(longName.c_str()));
    CFile file;
    EXPECT_FALSE(file.Open(longName.c_str(), CFile::modeCreate | CFile::modeWrite));

    // The full path of "ssleay32.dll" in a folder of 247 characters has 260 characters.
    const std::string name = "ssleay32.dll";
    for (size_t fullLength : {size_t(kMaxPath) - 1, size_t(kMaxPath)}) {
        SCOPED_TRACE(fullLength);
        const std::string folder = MakeFolderOfLength(scratch.path() + "\\f" + std::to_string(fullLength),
                                                      fullLength - name.size() - 1);
        ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
        const bool fits = fullLength < size_t(kMaxPath);
        CFile target;
        EXPECT_EQ(target.Open(name.c_str(), CFile::modeCreate | CFile::modeWrite), fits);
        if (fits) target.Close();
        EXPECT_EQ(FileIsPresent(name.c_str()), fits);
        ASSERT_TRUE(SetCurrentDirectoryA(scratch.path().c_str()));
    }
}

TEST(FileTest, CreateReplacesAPresentFileAndRefusesOneInUse) {
    ScratchFolder scratch;
    ScratchFolder::WriteFile("Quorvane.exe", std::string(5000, 'x'));
    CFile file;
    ASSERT_TRUE(file.Open("Quorvane.exe", CFile::modeCreate | CFile::modeWrite));
    file.Write("MZ new", 6);
    file.Close();
    EXPECT_EQ(ScratchFolder::ReadFile("Quorvane.exe"), "MZ new");

    HANDLE user = CreateFileA("Quorvane.exe", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(user, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(file.Open("Quorvane.exe", CFile::modeCreate | CFile::modeWrite));
    CloseHandle(user);
    EXPECT_EQ(ScratchFolder::ReadFile("Quorvane.exe"), "MZ new");
}

TEST(FileTest, CreateRefusesAReadOnlyFile) {
    ScratchFolder scratch;
    ScratchFolder::WriteFile("Quorvane.exe", "MZ old");
    ASSERT_TRUE(SetFileAttributesA("Quorvane.exe", FILE_ATTRIBUTE_READONLY));
    HANDLE probe = CreateFileA("Quorvane.exe", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        GTEST_SKIP() << "read-only files are writable here (Wine maps them to Unix modes, which root ignores)";
    }
    CFile file;
    EXPECT_FALSE(file.Open("Quorvane.exe", CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(ScratchFolder::ReadFile("Quorvane.exe"), "MZ old");
}

TEST(FileTest, AFileOpenForWritingIsSharedWithNobody) {
    ScratchFolder scratch;
    CFile file;
    ASSERT_TRUE(file.Open("ssleay32.dll", CFile::modeCreate | CFile::modeWrite));
    HANDLE other = CreateFileA("ssleay32.dll", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    file.Close();
}

TEST(FileTest, WriteToAFileOpenedWithoutWriteAccessThrows) {
    ScratchFolder scratch;
    ScratchFolder::WriteFile("x.bin", "abc");
    CFile file;
    ASSERT_TRUE(file.Open("x.bin", 0));
    EXPECT_THROW(file.Write("def", 3), CFileException);
    EXPECT_NO_THROW(file.Close());
}

TEST(UniqueNameTest, TextFormIsLowerCaseHexWithFourHyphens) {
    CString first, second;
    ASSERT_TRUE(CreateUniqueName(first));
    ASSERT_TRUE(CreateUniqueName(second));
    EXPECT_NE(std::string(first), std::string(second));
    for (const CString* name : {&first, &second}) {
        const std::string text(*name);
        SCOPED_TRACE(text);
        ASSERT_EQ(static_cast<int>(text.size()), kUuidTextLength);
        for (size_t i = 0; i < text.size(); ++i) {
            const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
            if (hyphen) {
                EXPECT_EQ(text[i], '-') << i;
            } else {
                EXPECT_TRUE((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f')) << i;
            }
        }
    }
}

TEST(WorkFolderTest, IsANewFolderInTheTemporaryFolderAndTheCurrentDirectory) {
    const std::string start = CurrentDirectory();
    CString temp;
    ASSERT_TRUE(GetTempFolderPath(temp));
    ASSERT_EQ(std::string(temp).back(), '\\');
    const WorkFolder made = MakeWorkFolder();
    EXPECT_EQ(std::string(made.tempFolder), std::string(temp));
    const std::string work(made.path);
    ASSERT_EQ(work.size(), std::string(temp).size() + kUuidTextLength);
    EXPECT_EQ(work.substr(0, std::string(temp).size()), std::string(temp));
    EXPECT_EQ(CurrentDirectory(), work);
    const DWORD attributes = GetFileAttributesA(work.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    SetCurrentDirectoryA(start.c_str());
    EXPECT_TRUE(RemoveFolder(work.c_str()));
}

// The system's own conversion decides; in code page 1252 the superscripts are single bytes.
TEST(SuperscriptDigitTest, AreTheCodePagesOneTwoAndThreeAlone) {
    if (GetACP() != 1252) GTEST_SKIP() << "code page " << GetACP();
    const struct {
        const char* text;
        bool superscript;
    } cases[] = {{"\xb9", true}, {"\xb2", true}, {"\xb3", true}, {"1", false}, {"\xb4", false},
                 {"\xb9\xb9", false}, {"\xb2" "x", false}};
    for (const auto& row : cases) {
        EXPECT_EQ(IsSuperscriptDigit(row.text, static_cast<int>(strlen(row.text))), row.superscript) << row.text;
    }
}

TEST(LauncherFolderTest, IsTheExecutablesFolderWithItsBackslash) {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string full = path;
    ASSERT_TRUE(TakeExecutablePath());
    EXPECT_EQ(std::string(GetLauncherFolder()), full.substr(0, full.rfind('\\') + 1));
    EXPECT_EQ(std::wstring(ExecutableTitle()), L"platform_tests");
}

TEST(ProcessTest, StartsAProgramAndWaitsForItsEnd) {
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    const std::string program = std::string(system) + "\\cmd.exe";
    std::string commandLine = "cmd.exe /c exit 7";
    ProcessHandles started;
    ASSERT_EQ(StartProcess(program.c_str(), &commandLine[0], started), StartOutcome::Started);
    ASSERT_TRUE(started.process.is_valid());
    ASSERT_TRUE(started.thread.is_valid());
    unsigned long status = 0;
    ASSERT_TRUE(WaitForProcessEnd(started.process, status));
    EXPECT_EQ(status, 7u);
}

TEST(DeleteTest, AFileHeldOpenStaysAfterThreeAttemptsAndGoesOnceReleased) {
    ScratchFolder scratch;
    ScratchFolder::WriteFile("libeay32.dll", "held");
    HANDLE held = CreateFileA("libeay32.dll", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const DWORD before = GetTickCount();
    DeleteExtractedFile("libeay32.dll");
    const DWORD waited = GetTickCount() - before;
    EXPECT_TRUE(ScratchFolder::Exists("libeay32.dll"));
    EXPECT_GE(waited, 1400u) << "three pauses of 500 ms";
    CloseHandle(held);
    DeleteExtractedFile("libeay32.dll");
    EXPECT_FALSE(ScratchFolder::Exists("libeay32.dll"));
}

TEST(DeleteTest, AReadOnlyFileGoesAtOnce) {
    ScratchFolder scratch;
    ScratchFolder::WriteFile("Quorvane.exe", "made read-only by the main program");
    ASSERT_TRUE(SetFileAttributesA("Quorvane.exe", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_FALSE(DeleteFileA("Quorvane.exe")) << "a read-only file refuses the delete";
    const DWORD before = GetTickCount();
    DeleteExtractedFile("Quorvane.exe");
    const DWORD waited = GetTickCount() - before;
    EXPECT_FALSE(ScratchFolder::Exists("Quorvane.exe"));
    EXPECT_LT(waited, 400u) << "no pause: nothing holds it";
}

// What else clearing tells is in the platform contract (tests/contract).
TEST(DeleteTest, ClearingReadOnlyKeepsTheOtherAttributes) {
    ScratchFolder scratch;
    ScratchFolder::WriteFile("x.dll", "x");
    ASSERT_TRUE(SetFileAttributesA("x.dll", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(ClearReadOnly("x.dll"));
    EXPECT_EQ(GetFileAttributesA("x.dll") & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
}

// The demo main program, run with `folder` as its current directory and staying a while; it
// is running there once it has written its report.
class ProcessIn {
public:
    explicit ProcessIn(const std::string& folder) {
        const std::string report = folder + "\\..\\report.txt";
        SetEnvironmentVariableA("QUORVANE_PROBE_REPORT", report.c_str());
        SetEnvironmentVariableA("QUORVANE_PROBE_STAY_MS", "20000");
        std::string program = PAYLOAD_MAIN_PROGRAM_PATH;
        std::string commandLine = "\"" + program + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        m_started = CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                   folder.c_str(), &startup, &m_info) != 0;
        SetEnvironmentVariableA("QUORVANE_PROBE_REPORT", nullptr);
        SetEnvironmentVariableA("QUORVANE_PROBE_STAY_MS", nullptr);
        for (int i = 0; m_started && i < 200 && GetFileAttributesA(report.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
            Sleep(50);
        }
    }
    ~ProcessIn() { End(); }
    bool started() const { return m_started; }
    void End() {
        if (!m_started) return;
        TerminateProcess(m_info.hProcess, 0);
        WaitForSingleObject(m_info.hProcess, INFINITE);
        CloseHandle(m_info.hProcess);
        CloseHandle(m_info.hThread);
        m_started = false;
    }

private:
    PROCESS_INFORMATION m_info = {};
    bool m_started = false;
};

TEST(ExclusiveFolderTest, AnotherProcesssCurrentDirectoryIsRefusedUntilItEnds) {
    ScratchFolder scratch;
    const std::string folder = scratch.path() + "\\left";
    ASSERT_TRUE(CreatePrivateFolder(folder.c_str()));
    {
        ProcessIn user(folder);
        ASSERT_TRUE(user.started());
        EXPECT_FALSE(OpenFolderExclusively(folder.c_str()).is_valid());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        user.End();
    }
    // What a held folder refuses is in the platform contract (tests/contract).
    EXPECT_TRUE(OpenFolderExclusively(folder.c_str()).is_valid());
    EXPECT_TRUE(RemoveFolder(folder.c_str()));
}

// Collects what a listing gives.
struct Collected : FolderVisitor {
    struct Entry {
        std::string name;
        bool folder;
        bool reparsePoint;
        FileTime lastWrite;
    };
    std::vector<Entry> entries;
    bool Visit(const FolderEntry& entry) override {
        entries.push_back({entry.name, entry.folder, entry.reparsePoint, entry.lastWrite});
        return true;
    }
};

TEST(ListFolderTest, GivesEachEntryWithWhatItIsAndWhenItWasWritten) {
    ScratchFolder scratch;
    const FileTime before = CurrentFileTime();
    ASSERT_TRUE(CreateDirectoryA("7c9e6679-7425-40de-944b-e07fc1f90ae7", nullptr));
    ScratchFolder::WriteFile("file.txt", "x");
    Collected collected;

    ListFolder((scratch.path() + "\\").c_str(), "*", collected);

    ASSERT_EQ(collected.entries.size(), 2u) << "no . or ..";
    std::sort(collected.entries.begin(), collected.entries.end(),
              [](const Collected::Entry& a, const Collected::Entry& b) { return a.name < b.name; });
    EXPECT_EQ(collected.entries[0].name, "7c9e6679-7425-40de-944b-e07fc1f90ae7");
    EXPECT_TRUE(collected.entries[0].folder);
    EXPECT_EQ(collected.entries[1].name, "file.txt");
    EXPECT_FALSE(collected.entries[1].folder);
    for (const Collected::Entry& entry : collected.entries) {
        EXPECT_FALSE(entry.reparsePoint) << entry.name;
        // Written just now, on the clock the sweep reads; file systems keep coarse times.
        EXPECT_GE(entry.lastWrite + 20000000ULL, before) << entry.name;
        EXPECT_LE(entry.lastWrite, CurrentFileTime() + 20000000ULL) << entry.name;
    }
    EXPECT_TRUE(RemoveFolder((scratch.path() + "\\7c9e6679-7425-40de-944b-e07fc1f90ae7").c_str()));
}

// The SIDs that the folder's DACL, as the system reads it back, grants anything to.
std::vector<std::string> GrantedSids(const std::string& folder) {
    std::vector<std::string> sids;
    DWORD size = 0;
    GetFileSecurityA(folder.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<BYTE> descriptor(size ? size : 1);
    if (!GetFileSecurityA(folder.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size)) return sids;
    BOOL present = FALSE, defaulted = FALSE;
    ACL* acl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor.data(), &present, &acl, &defaulted) || !present || !acl) return sids;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(acl, i, &ace) || static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if (allowed->Mask == 0) continue;
        char* text = nullptr;
        if (ConvertSidToStringSidA(&allowed->SidStart, &text)) {
            sids.push_back(text);
            LocalFree(text);
        }
    }
    return sids;
}

TEST(PrivateFolderTest, GrantsNothingToEveryoneOrUsers) {
    ScratchFolder scratch;
    ASSERT_TRUE(CreatePrivateFolder("private"));
    // The same folder with default security, to show that the read-back sees others at all.
    ASSERT_TRUE(CreateDirectoryA("ordinary", nullptr));
    const std::vector<std::string> ordinary = GrantedSids(scratch.path() + "\\ordinary");
    const std::vector<std::string> granted = GrantedSids(scratch.path() + "\\private");
    SCOPED_TRACE(::testing::PrintToString(granted) + " vs " + ::testing::PrintToString(ordinary));
    EXPECT_FALSE(granted.empty());
    for (const char* others : {"S-1-1-0", "S-1-5-32-545", "S-1-5-11"}) {  // Everyone, Users, Authenticated Users
        EXPECT_EQ(std::count(granted.begin(), granted.end(), others), 0) << others;
    }
    EXPECT_NE(granted, ordinary);
    // Files made in it are the user's as well: the folder is usable as a work folder.
    ScratchFolder::WriteFile("private\\inside.txt", "x");
    EXPECT_EQ(ScratchFolder::ReadFile("private\\inside.txt"), "x");
    EXPECT_TRUE(DeleteNamedFile("private\\inside.txt"));
    EXPECT_TRUE(RemoveFolder((scratch.path() + "\\private").c_str()));
    EXPECT_TRUE(RemoveFolder((scratch.path() + "\\ordinary").c_str()));
}

// --- a file checked and deleted on one handle; owners ---

// The Unix path of a path of this process (Wine's own export).
std::string UnixPath(const std::string& path) {
    using ToUnix = char*(CDECL*)(const WCHAR*);
    auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    std::wstring wide(path.begin(), path.end());
    char* unix = toUnix ? toUnix(wide.c_str()) : nullptr;
    std::string result = unix ? unix : "";
    if (unix) HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

// Runs `command` in a Unix shell (Wine starts Unix programs as they are, though it gives no
// handle to wait on) and waits up to ten seconds for it to end; true when it succeeded.
bool RunUnix(const std::string& command) {
    ScratchFolder::WriteFile("unix-done", "");
    const std::string done = UnixPath(CurrentDirectory() + "\\unix-done");
    DeleteFileA("unix-done");
    std::string commandLine = "/bin/sh -c \"" + command + " && touch " + done + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (done.empty() || !CreateProcessA("/bin/sh", &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &startup, &info)) {
        return false;
    }
    for (int i = 0; i < 200 && !ScratchFolder::Exists("unix-done"); ++i) Sleep(50);
    return DeleteFileA("unix-done") != 0;
}

// Everything a file opened to be checked reads, to its end.
std::string ReadAll(const UniqueFile& file) {
    std::string bytes;
    char buffer[7];  // a few bytes at a time, so that the reads go on from where they stopped
    unsigned long read = 0;
    while (ReadOnce(file, buffer, sizeof buffer, read) && read) bytes.append(buffer, read);
    return bytes;
}

TEST(FileCheckTest, TheBytesReadAreTheFileThatGoesOnClose) {
    ScratchFolder scratch;
    ScratchFolder::WriteFile("libeay32.dll", "this build's bytes");
    bool absent = true;
    {
        const UniqueFile file = OpenFileToCheck("libeay32.dll", absent);
        ASSERT_TRUE(file.is_valid());
        OpenFileFacts facts = {};
        ASSERT_TRUE(ReadOpenFileFacts(file, facts));
        EXPECT_EQ(facts.size, 18u);
        EXPECT_FALSE(facts.reparsePoint);
        EXPECT_FALSE(absent);
        EXPECT_EQ(ReadAll(file), "this build's bytes");
        // Nobody opens it meanwhile, to read or to replace it, whatever they share.
        EXPECT_EQ(CreateFileA("libeay32.dll", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(MoveFileA("libeay32.dll", "moved.dll"));
        EXPECT_TRUE(DeleteOnClose(file));
    }
    EXPECT_FALSE(ScratchFolder::Exists("libeay32.dll"));
    EXPECT_FALSE(ScratchFolder::Exists("moved.dll"));
}

TEST(FileCheckTest, AHeldFileAFolderAndAMissingFileDoNotOpen) {
    ScratchFolder scratch;
    bool absent = true;
    ScratchFolder::WriteFile("held.dll", "held");
    HANDLE held = CreateFileA("held.dll", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(OpenFileToCheck("held.dll", absent).is_valid());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(absent);
    CloseHandle(held);
    EXPECT_TRUE(OpenFileToCheck("held.dll", absent).is_valid()) << "once let go";
    ASSERT_TRUE(CreateDirectoryA("Quorvane.exe", nullptr));
    EXPECT_FALSE(OpenFileToCheck("Quorvane.exe", absent).is_valid());
    EXPECT_FALSE(absent) << "a folder is there";
    EXPECT_FALSE(OpenFileToCheck("missing.dll", absent).is_valid());
    EXPECT_TRUE(absent);
    EXPECT_TRUE(ScratchFolder::Exists("held.dll"));
}

TEST(FileCheckTest, AReadOnlyFileGoesOnceItsAttributeIsClearedByName) {
    ScratchFolder scratch;
    ScratchFolder::WriteFile("ssleay32.dll", "made read-only by the main program");
    ASSERT_TRUE(SetFileAttributesA("ssleay32.dll", FILE_ATTRIBUTE_READONLY));
    bool absent = true;
    {
        const UniqueFile file = OpenFileToCheck("ssleay32.dll", absent);
        ASSERT_TRUE(file.is_valid());
        EXPECT_FALSE(DeleteOnClose(file)) << "no delete gets past the attribute";
        // The attribute's change asks for no access that the handle's sharing refuses.
        EXPECT_TRUE(ClearReadOnly("ssleay32.dll"));
        EXPECT_TRUE(DeleteOnClose(file));
    }
    EXPECT_FALSE(ScratchFolder::Exists("ssleay32.dll"));
}

// Under Wine a Unix link to a file is no link to Win32: the handle is the target's, its bytes
// are read, and the target is what goes. The sweep relies on the bytes alone for that reason.
TEST(FileCheckTest, UnderWineAUnixLinkIsItsTarget) {
    ScratchFolder scratch;
    ScratchFolder::WriteFile("target.dll", "someone else's");
    ASSERT_TRUE(CreateDirectoryA("work", nullptr));
    const std::string link = UnixPath(scratch.path() + "\\work\\libeay32.dll");
    if (link.empty() || !RunUnix("ln -s " + UnixPath(scratch.path() + "\\target.dll") + " " + link)) {
        GTEST_SKIP() << "no Unix side to make a link on (not Wine)";
    }
    bool absent = true;
    {
        const UniqueFile file = OpenFileToCheck("work\\libeay32.dll", absent);
        ASSERT_TRUE(file.is_valid());
        OpenFileFacts facts = {};
        ASSERT_TRUE(ReadOpenFileFacts(file, facts));
        EXPECT_FALSE(facts.reparsePoint) << "Wine shows no reparse point for it";
        EXPECT_EQ(facts.size, 14u);
        EXPECT_EQ(ReadAll(file), "someone else's");
        EXPECT_TRUE(DeleteOnClose(file));
    }
    EXPECT_FALSE(ScratchFolder::Exists("target.dll")) << "the target went";
    EXPECT_TRUE(RunUnix("test -L " + link + " && rm " + link)) << "the link itself stayed";
}

TEST(OwnerTest, OnlyThisUsersFoldersAreTheirs) {
    ScratchFolder scratch;
    ASSERT_TRUE(CreatePrivateFolder("private"));
    ASSERT_TRUE(CreateDirectoryA("ordinary", nullptr));
    EXPECT_TRUE(OwnedByThisUser("private"));
    EXPECT_TRUE(OwnedByThisUser((scratch.path() + "\\ordinary").c_str()));
    EXPECT_FALSE(OwnedByThisUser("missing"));
    ASSERT_TRUE(CreateDirectoryA("theirs", nullptr));
    // Another Unix user's folder: Wine gives its owner as the anonymous logon.
    const std::string theirs = UnixPath(scratch.path() + "\\theirs");
    if (theirs.empty() || !RunUnix("chown 65534:65534 " + theirs)) {
        GTEST_SKIP() << "no folder of another user can be made here (not Wine as root)";
    }
    EXPECT_FALSE(OwnedByThisUser("theirs"));
}

// --- a folder's security, as the sweep of earlier runs reads it ---

// The owner and each DACL entry as text ("A|D <who> <mask>[ inherit-only]"), entries sorted:
// their order decides nothing the sweep asks.
std::string SecurityText(const FolderSecurity& security) {
    static const char* const kWho[] = {"user", "SY", "BA", "other"};
    std::vector<std::string> entries;
    for (unsigned i = 0; i < security.count; ++i) {
        const AccessEntry& entry = security.entries[i];
        char text[64];
        snprintf(text, sizeof text, "%s %s %lx%s", entry.allows ? "A" : "D", kWho[static_cast<int>(entry.who)],
                 entry.rights, entry.inheritOnly ? " inherit-only" : "");
        entries.push_back(text);
    }
    std::sort(entries.begin(), entries.end());
    std::string text = std::string("owner ") + kWho[static_cast<int>(security.owner)] + (security.nullDacl ? " null" : "");
    for (const std::string& entry : entries) text += "; " + entry;
    return text;
}

TEST(FolderSecurityTest, AFolderOfOnesOwnIsReadWithItsOwnerAndEntries) {
    ScratchFolder scratch;
    ASSERT_TRUE(CreatePrivateFolder("private"));
    FolderSecurity security;
    // A temporary folder's path ends with a backslash.
    ASSERT_TRUE(ReadFolderSecurity((scratch.path() + "\\private\\").c_str(), security));
    EXPECT_EQ(security.owner, Trustee::ThisUser);
    EXPECT_FALSE(security.nullDacl);
    bool userHasAll = false;
    for (unsigned i = 0; i < security.count; ++i) {
        const AccessEntry& entry = security.entries[i];
        userHasAll |= entry.allows && !entry.inheritOnly && entry.who == Trustee::ThisUser && entry.rights == FILE_ALL_ACCESS;
        EXPECT_FALSE(entry.allows && !entry.inheritOnly && entry.who == Trustee::Other) << SecurityText(security);
    }
    EXPECT_TRUE(userHasAll) << SecurityText(security);
    EXPECT_FALSE(ReadFolderSecurity("missing\\", security));
}

// Under Wine the DACL read back is made from the Unix mode: the owner's bits and the others'
// (as Everyone's), never the group's.
TEST(FolderSecurityTest, UnderWineTheModeIsReadAsOwnerAndEveryone) {
    struct ModeCase {
        const char* mode;
        const char* security;
    };
    const char* const kOwnerOnly = "owner user; A SY 1f01ff; A user 1f01ff";
    const char* const kOthersRead = "owner user; A SY 1f01ff; A other 1200a9; A user 1f01ff";
    const char* const kOthersWrite = "owner user; A SY 1f01ff; A other 1301ff; A user 1f01ff";
    const ModeCase kModes[] = {
        {"0700", kOwnerOnly}, {"0770", kOwnerOnly},  {"0755", kOthersRead},  {"0775", kOthersRead},
        {"1777", kOthersWrite}, {"0777", kOthersWrite}, {"0757", kOthersWrite},
    };
    ScratchFolder scratch;
    ASSERT_TRUE(CreateDirectoryA("temp", nullptr));
    const std::string temp = UnixPath(scratch.path() + "\\temp");
    if (temp.empty() || !RunUnix("chmod 0700 " + temp)) GTEST_SKIP() << "no Unix side (not Wine)";
    for (const ModeCase& row : kModes) {
        SCOPED_TRACE(row.mode);
        ASSERT_TRUE(RunUnix(std::string("chmod ") + row.mode + " " + temp));
        FolderSecurity security;
        ASSERT_TRUE(ReadFolderSecurity((scratch.path() + "\\temp\\").c_str(), security));
        EXPECT_EQ(SecurityText(security), row.security);
    }
    // Another Unix user's folder: its owner is the anonymous logon.
    if (RunUnix("chown 65534:65534 " + temp)) {
        FolderSecurity security;
        ASSERT_TRUE(ReadFolderSecurity((scratch.path() + "\\temp\\").c_str(), security));
        EXPECT_EQ(security.owner, Trustee::Other);
        RunUnix("chown 0:0 " + temp);
    }
}

}  // namespace
