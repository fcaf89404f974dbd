#pragma once

// A scripted Windows for the host build: the platform functions the launcher calls act on an
// in-memory file system and a few scripted answers, and every call goes into an event log, so a
// test can say exactly what the launcher asked of the system and in which order.

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "file_check.h"
#include "file_system.h"
#include "payload_store_host.h"
#include "child_process.h"

namespace scripted {

// The handles StartProcess gives; CloseOsHandle tells them apart by value.
void* const kProcessHandle = reinterpret_cast<void*>(0x1000);
void* const kThreadHandle = reinterpret_cast<void*>(0x2000);

// A delete that is never allowed to succeed.
const int kNever = -1;

// A time on the fake clock that never comes: a hold until then is never let go.
const unsigned long long kForever = ~0ULL;

// The fake clock's start: 2026-12-18 12:00 UTC, in file time ticks.
const FileTime kStartTime = 134104464000000000ULL;
const FileTime kTicksPerSecond = 10000000ULL;

// Every platform call the launcher can make, as the log records it.
#define SCRIPTED_CALLS(X)                                                                               \
    X(GenerateUuid) X(UuidToText) X(GetTempFolderPath) X(SetCurrentFolder) X(CreateFolder) X(RemoveFolder) \
    X(DeleteFile) X(EntryExists) X(ClearReadOnly) X(ListFolder) X(OpenFolderExclusively) X(CreateProcess) X(Wait)       \
    X(CloseHandle) X(ReadModuleFileName) X(Pause) X(MessageBox) X(Search) X(QueryVolume) X(Open) X(Write) \
    X(Close) X(FindEntry) X(Release) X(OpenFileToCheck) X(ReadFacts) X(Read) X(DeleteOnClose) X(OwnedByThisUser) \
    X(SearchSystemFolderOnly) X(LeaveCurrentFolderOutOfSearch) X(LoadSystemLibrary) \
    X(CreateNew) X(ReadFolderSecurity)

enum class Call {
#define SCRIPTED_CALL_ENUM(name) name,
    SCRIPTED_CALLS(SCRIPTED_CALL_ENUM)
#undef SCRIPTED_CALL_ENUM
};

// The call's name as the log's text gives it.
const char* CallName(Call call);

// One call as the log records it.
struct Event {
    Call call;
    std::string argument;  // what it was asked about, as text; empty when nothing

    // "<call> <argument>", or the call's name alone.
    std::string Text() const;
};

// Orders paths as the file system compares them, without case. Letters are ASCII's only, and
// folded in double-byte characters too, where a trail byte may look like one.
struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const;
};

// True when `a` and `b` name the same entry, compared without case.
bool SameName(const std::string& a, const std::string& b);

// How another process holds a file or a folder open.
enum class Sharing {
    // With no sharing (a scanner looking at a new file, another run's sweep holding a folder):
    // every call that opens it or takes it away is refused; its attributes still answer.
    Nothing,
    // As its current directory, which a process shares for reading and writing but never for
    // deletion: it can be entered, listed and written in, but neither removed nor held.
    ReadAndWrite,
};

struct Hold {
    Sharing shares = Sharing::Nothing;
    unsigned long long untilMs = kForever;  // when the holder lets go, on the fake clock
};

struct Node {
    bool folder = false;
    bool readOnly = false;
    bool reparsePoint = false;
    bool othersOwn = false;  // another user's
    FileTime lastWrite = 0;
    std::string bytes;
};

class State : public TableObserver {
public:
    State();

    // --- the machine ---
    std::map<std::string, Node, NoCase> nodes;  // by full path, folders without a trailing backslash
    std::string current = "C:\\Start";  // the directory the launcher was started in
    std::string tempPath = "C:\\Users\\u\\Temp\\";
    std::string modulePath = "D:\\Portable\\Start.exe";  // as the ANSI code page holds it; empty: it cannot
    std::wstring moduleWidePath;  // as the system gives it; empty: modulePath's bytes, widened
    std::string systemFolder = "C:\\Windows\\system32";
    std::set<unsigned char> leadBytes;
    // The code page's superscript one, two and three; code page 1252's unless a test says otherwise.
    std::set<std::string> superscriptDigits = {"\xb9", "\xb2", "\xb3"};
    std::string uuidText = "0f8fad5b-d9cb-469f-a165-70867728950e";

    // --- scripted failures ---
    bool uuidGenerationFails = false;
    bool uuidTextFails = false;
    bool tempPathUnavailable = false;
    std::set<std::string, NoCase> setCurrentFolderFails;  // full paths, compared without trailing backslash
    bool createFolderFails = false;
    std::set<std::string> createFails;  // names as given to CFile::Open
    std::set<std::string> writeFails;
    std::map<std::string, unsigned long> shortWrites;  // name -> bytes written before the throw
    std::set<std::string> closeFails;
    // Deletes refused for what no holder explains: the file of a program that runs, a library it
    // has loaded (access denied, however long one waits). Name -> failing attempts left, or kNever.
    std::map<std::string, int> deleteFailures;
    std::set<std::string> silentVolumes;        // roots ("X:\\") whose volume gives no information
    std::set<std::string, NoCase> noPrograms;   // full paths of files that are there but are no program
    bool lacksDefaultDllDirectories = false;  // an older system, without SetDefaultDllDirectories
    // The files and folders some other process holds open, by full path: the one model of
    // "held elsewhere" that every call consults, as it consults this process's own handles.
    std::map<std::string, Hold, NoCase> held;
    unsigned long long msPerFolderOpen = 0;     // how far each OpenFolderExclusively moves the fake clock

    // --- files written in pieces ---
    struct PieceFault {
        int call;               // which write call to the file fails, counted from 1
        unsigned long written;  // how many of its bytes go; a short write when the call succeeds
        bool succeeds;          // false: the call fails
    };
    std::map<std::string, PieceFault> pieceFaults;  // names as given to CFile::Open
    // Each write is logged and counted in writtenBytes, its bytes not kept: for entries of
    // hundreds of MiB.
    bool keepNoWrittenBytes = false;
    std::map<std::string, unsigned long long> writtenBytes;  // by name as given to CFile::Open
    std::map<std::string, int> writeCalls;                   // the same

    // --- folders' security and slow listings and reads, for the sweep of earlier runs ---
    // The security ReadFolderSecurity gives for a folder by full path; one not here is this
    // user's alone (owner and one entry: this user, every right).
    std::map<std::string, FolderSecurity, NoCase> securities;
    std::set<std::string, NoCase> unreadableSecurity;  // folders whose security cannot be read
    unsigned long long msPerListedEntry = 0;  // how far each entry ListFolder gives moves the fake clock
    std::map<std::string, unsigned long long, NoCase> msPerReadOf;  // the same for each ReadOnce of a file

    // Runs inside WaitForProcessEnd: what the main program does while the launcher waits.
    std::function<void(State&)> whileRunning;
    // The main program's exit status as the wait gives it; none: it cannot be read.
    std::optional<unsigned long> exitStatus = 0UL;

    // --- what happened ---
    std::vector<Event> log;
    unsigned long long elapsedMs = 0;  // the fake clock, advanced only by Pause
    // The fake clock's reading in file time ticks.
    FileTime Now() const { return kStartTime + elapsedMs * 10000ULL; }
    std::string startedProgram;
    std::string startedCommandLine;
    std::string startedInDirectory;
    std::map<unsigned short, int> finds;     // found entries by id
    std::map<unsigned short, int> releases;  // released entries by id
    struct Box {
        std::string text;
        std::wstring caption;
        unsigned type;
    };
    std::vector<Box> boxes;  // message boxes shown, in order

    // --- helpers for tests ---
    // The full path that `name` means in the current directory, without a trailing backslash
    // (except for a drive root); empty for an empty name.
    std::string Resolve(const std::string& name) const;
    void AddFolder(const std::string& path);
    void AddFile(const std::string& path, const std::string& bytes, bool readOnly = false);
    // Sets the last write of the file or folder at `path` to `seconds` before now.
    void DateBack(const std::string& path, unsigned long long seconds);
    // Another process holds the entry at `path` open, sharing `shares`, until the fake clock
    // reaches `untilMs`.
    void HoldElsewhere(const std::string& path, Sharing shares = Sharing::Nothing,
                       unsigned long long untilMs = kForever);
    bool IsFile(const std::string& path) const;
    bool IsFolder(const std::string& path) const;
    // The bytes of a file, relative names resolved like the launcher's; "<absent>" otherwise.
    std::string Content(const std::string& name) const;
    // Full paths of everything below `folder`.
    std::vector<std::string> Below(const std::string& folder) const;
    void Log(Call call, const std::string& argument = std::string());
    // The texts of the log's calls of the kinds `calls`, in order.
    std::vector<std::string> Events(std::initializer_list<Call> calls) const;
    // The texts of all the log's calls, in order.
    std::vector<std::string> Texts() const;
    // How many calls of `call` the log holds: in all, or asked about `argument`.
    int Count(Call call) const;
    int Count(Call call, const std::string& argument) const;

    // TableObserver
    void OnFindEntry(unsigned short id, bool found) override;
    void OnReleaseEntry(unsigned short id) override;

    // The open files by fake handle: resolved path and the name the launcher used.
    struct OpenFile {
        std::string path;
        std::string name;
        bool writable;
        size_t position = 0;         // where the next read starts
        bool deleteOnClose = false;  // marked by DeleteOnClose
    };
    std::map<void*, OpenFile> openFiles;
    unsigned nextFileHandle = 0x10000;
    std::map<std::string, int> deleteAttempts;
};

// The folder part of a full path ("X:\\" for a drive's root); empty when it has no backslash.
std::string ParentOf(const std::string& path);

// True when `name` matches the directory-search `pattern` ('*' and '?'), ignoring case.
bool Matches(const std::string& pattern, const std::string& name);

// A folder's security with the owner `owner` and the DACL `entries`, in order.
FolderSecurity Security(Trustee owner, std::initializer_list<AccessEntry> entries);

// The state the platform functions act on; a test fixture points it at a fresh one.
State& Current();
void Attach(State* state);

}  // namespace scripted
