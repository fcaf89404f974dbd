#include "scripted_platform.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "file_check.h"
#include "file_system.h"
#include "message_box.h"
#include "code_page.h"
#include "library_loader.h"
#include "module.h"
#include "os_file.h"
#include "pause.h"
#include "child_process.h"
#include "uuid.h"

namespace scripted {

namespace {

State* g_state = nullptr;

}  // namespace

std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('\\');
    if (slash == std::string::npos) return std::string();
    if (slash == 2 && path[1] == ':') return path.substr(0, 3);  // "X:\"
    return path.substr(0, slash);
}

bool NoCase::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

bool Matches(const std::string& pattern, const std::string& name) {
    // Classic wildcard matching with backtracking to the last '*'.
    size_t p = 0, n = 0, star = std::string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

FolderSecurity Security(Trustee owner, std::initializer_list<AccessEntry> entries) {
    FolderSecurity security = {owner, false, 0, {}};
    for (const AccessEntry& entry : entries) security.entries[security.count++] = entry;
    return security;
}

State& Current() {
    if (!g_state) {
        // A platform call outside a test's fixture would act on nobody's state.
        fprintf(stderr, "scripted platform used without an attached state\n");
        abort();
    }
    return *g_state;
}

void Attach(State* state) {
    g_state = state;
}

State::State() {
    AddFolder(current);
    AddFolder(Resolve(tempPath));
    AddFolder(ParentOf(modulePath));
    AddFolder(systemFolder);
}

std::string State::Resolve(const std::string& given) const {
    if (given.empty()) return std::string();
    // Either separator, as the system takes them.
    std::string name = given;
    for (char& c : name) c = c == '/' ? '\\' : c;
    std::string path;
    const bool drive = name.size() >= 2 && name[1] == ':';
    if (drive && (name.size() == 2 || name[2] != '\\')) {
        // "C:foo" is relative to drive C's current directory: the current directory on its own
        // drive, else the root (no other drive's is kept).
        const std::string rest = name.substr(2);
        if (SameName(name.substr(0, 2), current.substr(0, 2))) {
            path = current + (current.back() == '\\' ? "" : "\\") + rest;
        } else {
            path = name.substr(0, 2) + "\\" + rest;
        }
    } else if (drive || name.compare(0, 2, "\\\\") == 0) {
        path = name;  // a drive path or a network path in UNC form
    } else if (name[0] == '\\') {
        path = current.substr(0, 2) + name;  // the current drive's root
    } else {
        path = current + (current.back() == '\\' ? "" : "\\") + name;
    }
    // "." and ".." go as GetFullPathName takes them away; ".." never climbs above the root
    // ("X:" or "\\\\server\\share").
    const bool network = path.compare(0, 2, "\\\\") == 0;
    size_t rootEnd = network ? path.find('\\', path.find('\\', 2) + 1) : 2;
    if (rootEnd == std::string::npos) rootEnd = path.size();
    std::string resolved = path.substr(0, rootEnd);
    std::vector<std::string> parts;
    for (size_t start = rootEnd; start < path.size();) {
        const size_t end = std::min(path.find('\\', start + 1), path.size());
        const std::string part = path.substr(start + 1, end - start - 1);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end;
    }
    for (const std::string& part : parts) resolved += "\\" + part;
    if (parts.empty() && !network) resolved += "\\";  // a drive's root keeps its backslash
    return resolved;
}

void State::AddFolder(const std::string& path) {
    // Every folder on the way is made too, as a real tree has them.
    for (size_t slash = path.find('\\'); slash != std::string::npos; slash = path.find('\\', slash + 1)) {
        const std::string prefix = slash == 2 ? path.substr(0, 3) : path.substr(0, slash);
        if (prefix.find_first_not_of('\\') != std::string::npos && !nodes.count(prefix)) {
            nodes[prefix].folder = true;
            nodes[prefix].lastWrite = Now();
        }
    }
    std::string full = path;
    while (full.size() > 3 && full.back() == '\\') full.pop_back();
    Node& node = nodes[full];
    if (!node.folder) node.lastWrite = Now();
    node.folder = true;
}

void State::AddFile(const std::string& path, const std::string& bytes, bool readOnly) {
    const std::string full = Resolve(path);
    AddFolder(ParentOf(full));
    Node& node = nodes[full];
    node.folder = false;
    node.readOnly = readOnly;
    node.bytes = bytes;
    node.lastWrite = Now();
}

void State::DateBack(const std::string& path, unsigned long long seconds) {
    nodes.at(Resolve(path)).lastWrite = Now() - seconds * kTicksPerSecond;
}

void State::HoldElsewhere(const std::string& path, Sharing shares, unsigned long long untilMs) {
    held[Resolve(path)] = Hold{shares, untilMs};
}

bool State::IsFile(const std::string& path) const {
    auto it = nodes.find(Resolve(path));
    return it != nodes.end() && !it->second.folder;
}

bool State::IsFolder(const std::string& path) const {
    auto it = nodes.find(Resolve(path));
    return it != nodes.end() && it->second.folder;
}

std::string State::Content(const std::string& name) const {
    auto it = nodes.find(Resolve(name));
    if (it == nodes.end() || it->second.folder) return "<absent>";
    return it->second.bytes;
}

std::vector<std::string> State::Below(const std::string& folder) const {
    std::string prefix = Resolve(folder);
    if (prefix.back() != '\\') prefix += '\\';
    std::vector<std::string> found;
    for (const auto& node : nodes) {
        if (node.first.size() > prefix.size() && SameName(node.first.substr(0, prefix.size()), prefix)) {
            found.push_back(node.first);
        }
    }
    return found;
}

const char* CallName(Call call) {
    switch (call) {
#define SCRIPTED_CALL_NAME(name) \
    case Call::name:             \
        return #name;
        SCRIPTED_CALLS(SCRIPTED_CALL_NAME)
#undef SCRIPTED_CALL_NAME
    }
    return "?";
}

std::string Event::Text() const {
    return argument.empty() ? std::string(CallName(call)) : std::string(CallName(call)) + " " + argument;
}

void State::Log(Call call, const std::string& argument) {
    log.push_back(Event{call, argument});
}

std::vector<std::string> State::Events(std::initializer_list<Call> calls) const {
    std::vector<std::string> found;
    for (const Event& event : log) {
        for (Call call : calls) {
            if (event.call == call) {
                found.push_back(event.Text());
                break;
            }
        }
    }
    return found;
}

std::vector<std::string> State::Texts() const {
    std::vector<std::string> texts;
    for (const Event& event : log) texts.push_back(event.Text());
    return texts;
}

int State::Count(Call call) const {
    int count = 0;
    for (const Event& event : log) count += event.call == call;
    return count;
}

int State::Count(Call call, const std::string& argument) const {
    int count = 0;
    for (const Event& event : log) count += event.call == call && event.argument == argument;
    return count;
}

void State::OnFindEntry(unsigned short id, bool found) {
    Log(Call::FindEntry, std::to_string(id));
    if (found) ++finds[id];
}

void State::OnReleaseEntry(unsigned short id) {
    Log(Call::Release, std::to_string(id));
    ++releases[id];
}

}  // namespace scripted

using scripted::Call;
using scripted::Current;
using scripted::State;

namespace {

// What a call asks of the entry it opens, as the other handles' sharing judges it.
enum class Ask {
    Shared,  // it shares reading in turn (entering, listing, searching, starting a program)
    Alone,   // it shares nothing, or asks for deletion (opening a file, deleting, removing)
};

// True when some handle on the entry at `path` refuses `ask`: one of this process's own (each
// opened with no sharing), or another process's that has not let go yet.
bool Refused(const State& state, const std::string& path, Ask ask) {
    for (const auto& open : state.openFiles) {
        if (scripted::SameName(open.second.path, path)) return true;
    }
    auto hold = state.held.find(path);
    if (hold == state.held.end() || state.elapsedMs >= hold->second.untilMs) return false;
    return ask == Ask::Alone || hold->second.shares == scripted::Sharing::Nothing;
}

// Every ANSI call converts the path it is given into a buffer of 261 wide characters before
// anything else, and refuses a path that does not fit (ERROR_FILENAME_EXCED_RANGE), whatever it
// names. A relative name is resolved only afterwards, and may lead deeper.
bool TooLongForTheSystem(const char* path) {
    const int length = static_cast<int>(strlen(path));
    int characters = 0;
    for (int i = 0; i < length; i += CharacterBytes(path, i, length)) ++characters;
    return characters > 260;
}

// A change at `path` is a write of it and of its folder, as the file system records them.
void Touch(State& state, const std::string& path) {
    for (const std::string& changed : {path, scripted::ParentOf(path)}) {
        auto node = state.nodes.find(changed);
        if (node != state.nodes.end()) node->second.lastWrite = state.Now();
    }
}

// A new handle of this process's on the entry at `full`, opened by `name` and shared with nobody.
UniqueFile OpenHandle(State& state, const std::string& full, const std::string& name, bool writable) {
    void* handle = reinterpret_cast<void*>(static_cast<uintptr_t>(state.nextFileHandle++));
    state.openFiles[handle] = State::OpenFile{full, name, writable};
    return UniqueFile(handle);
}

}  // namespace

// --- unique_handle.h ---

bool CloseOsHandle(void* handle) {
    State& state = Current();
    if (handle == scripted::kProcessHandle) {
        state.Log(Call::CloseHandle, "process");
        return true;
    }
    if (handle == scripted::kThreadHandle) {
        state.Log(Call::CloseHandle, "thread");
        return true;
    }
    auto open = state.openFiles.find(handle);
    if (open == state.openFiles.end()) {
        state.Log(Call::CloseHandle, "unknown");
        return false;
    }
    const std::string name = open->second.name;
    if (open->second.deleteOnClose) {
        state.nodes.erase(open->second.path);
        Touch(state, open->second.path);
    }
    state.openFiles.erase(open);
    state.Log(Call::Close, name);
    // The handle is gone either way, as with the real CloseHandle.
    return state.closeFails.count(name) == 0;
}

// --- file_system.h ---

bool GetTempFolderPath(CString& path) {
    State& state = Current();
    state.Log(Call::GetTempFolderPath);
    if (state.tempPathUnavailable) return false;
    path = CString(state.tempPath.c_str());
    return true;
}

bool SetCurrentFolder(const char* path) {
    State& state = Current();
    state.Log(Call::SetCurrentFolder, path);
    if (TooLongForTheSystem(path)) return false;
    const std::string full = state.Resolve(path);
    // A folder held open with no sharing cannot be entered.
    if (state.setCurrentFolderFails.count(full) || !state.IsFolder(full) || Refused(state, full, Ask::Shared)) {
        return false;
    }
    state.current = full;
    return true;
}

bool CreatePrivateFolder(const char* path) {
    State& state = Current();
    state.Log(Call::CreateFolder, path);
    if (state.createFolderFails || TooLongForTheSystem(path)) return false;
    const std::string full = state.Resolve(path);
    if (full.empty() || state.nodes.count(full) || !state.IsFolder(scripted::ParentOf(full))) return false;
    state.nodes[full].folder = true;
    Touch(state, full);
    return true;
}

bool RemoveFolder(const char* path) {
    State& state = Current();
    state.Log(Call::RemoveFolder, path);
    if (TooLongForTheSystem(path)) return false;
    const std::string full = state.Resolve(path);
    // Like RemoveDirectory: only an empty folder that is nobody's current directory, and that
    // nobody holds open, goes.
    if (!state.IsFolder(full) || !state.Below(full).empty() || scripted::SameName(full, state.current) ||
        Refused(state, full, Ask::Alone)) {
        return false;
    }
    state.nodes.erase(full);
    return true;
}

namespace {

// Counts a delete of `name` and gives true when the script refuses it this time.
bool DeleteRefusedByScript(State& state, const std::string& name) {
    ++state.deleteAttempts[name];
    auto failing = state.deleteFailures.find(name);
    if (failing == state.deleteFailures.end() || failing->second == 0) return false;
    if (failing->second > 0) --failing->second;
    return true;
}

}  // namespace

bool DeleteNamedFile(const char* name) {
    State& state = Current();
    state.Log(Call::DeleteFile, name);
    if (DeleteRefusedByScript(state, name) || TooLongForTheSystem(name)) return false;
    const std::string full = state.Resolve(name);
    auto node = state.nodes.find(full);
    if (node == state.nodes.end() || node->second.folder || node->second.readOnly || Refused(state, full, Ask::Alone)) {
        return false;
    }
    state.nodes.erase(node);
    Touch(state, full);
    return true;
}

bool EntryExists(const char* path) {
    State& state = Current();
    state.Log(Call::EntryExists, path);
    return !TooLongForTheSystem(path) && state.nodes.count(state.Resolve(path)) != 0;
}

bool ClearReadOnly(const char* name) {
    State& state = Current();
    state.Log(Call::ClearReadOnly, name);
    if (TooLongForTheSystem(name)) return false;
    auto node = state.nodes.find(state.Resolve(name));
    if (node == state.nodes.end() || node->second.folder || !node->second.readOnly) return false;
    node->second.readOnly = false;
    return true;
}

bool GetSystemFolderPath(CString& path) {
    path = CString(Current().systemFolder.c_str());
    return true;
}

FileTime CurrentFileTime() {
    return Current().Now();
}

void ListFolder(const char* folder, const char* mask, FolderVisitor& visitor) {
    State& state = Current();
    state.Log(Call::ListFolder, std::string(folder) + mask);
    const std::string parent = state.Resolve(folder);
    // A listing opens the folder, which a handle that shares it with nobody refuses.
    if (Refused(state, parent, Ask::Shared)) return;
    std::vector<std::string> children;
    for (const auto& node : state.nodes) {
        if (node.first.size() > 3 && scripted::SameName(scripted::ParentOf(node.first), parent) &&
            scripted::Matches(mask, node.first.substr(node.first.rfind('\\') + 1))) {
            children.push_back(node.first);
        }
    }
    // Taken beforehand, as the visitor may remove entries meanwhile.
    for (const std::string& path : children) {
        auto node = state.nodes.find(path);
        if (node == state.nodes.end()) continue;
        state.elapsedMs += state.msPerListedEntry;
        const std::string name = path.substr(path.rfind('\\') + 1);
        if (!visitor.Visit(FolderEntry{name.c_str(), node->second.folder, node->second.reparsePoint,
                                       node->second.lastWrite})) {
            break;
        }
    }
}

UniqueFile OpenFolderExclusively(const char* path) {
    State& state = Current();
    state.Log(Call::OpenFolderExclusively, path);
    state.elapsedMs += state.msPerFolderOpen;
    if (TooLongForTheSystem(path)) return UniqueFile();
    const std::string full = state.Resolve(path);
    // Nobody shares a current directory for deletion: not another process, nor this one.
    if (!state.IsFolder(full) || scripted::SameName(full, state.current) || Refused(state, full, Ask::Alone)) {
        return UniqueFile();
    }
    return OpenHandle(state, full, path, false);
}

// --- file_check.h ---

UniqueFile OpenFileToCheck(const char* path, bool& absent) {
    State& state = Current();
    state.Log(Call::OpenFileToCheck, path);
    const std::string full = state.Resolve(path);
    // Absent only where its folder is there: a missing folder is another refusal.
    absent = !TooLongForTheSystem(path) && state.nodes.count(full) == 0 && state.IsFolder(scripted::ParentOf(full));
    if (TooLongForTheSystem(path)) return UniqueFile();
    // Shared with nobody: refused while anyone, this process too, has it open.
    if (!state.IsFile(full) || Refused(state, full, Ask::Alone)) return UniqueFile();
    return OpenHandle(state, full, path, false);
}

bool ReadOpenFileFacts(const UniqueFile& file, OpenFileFacts& facts) {
    State& state = Current();
    auto open = state.openFiles.find(file.get());
    state.Log(Call::ReadFacts, open == state.openFiles.end() ? "unknown" : open->second.name);
    if (open == state.openFiles.end()) return false;
    const scripted::Node& node = state.nodes.at(open->second.path);
    facts.size = static_cast<unsigned long>(node.bytes.size());
    facts.reparsePoint = node.reparsePoint;
    return true;
}

bool ReadOnce(const UniqueFile& file, void* buffer, unsigned long count, unsigned long& read) {
    State& state = Current();
    read = 0;
    auto open = state.openFiles.find(file.get());
    state.Log(Call::Read, open == state.openFiles.end() ? "unknown" : open->second.name + " " + std::to_string(count));
    if (open == state.openFiles.end()) return false;
    auto slow = state.msPerReadOf.find(open->second.path);
    if (slow != state.msPerReadOf.end()) state.elapsedMs += slow->second;
    const std::string& bytes = state.nodes.at(open->second.path).bytes;
    const size_t start = std::min(open->second.position, bytes.size());
    read = static_cast<unsigned long>(std::min<size_t>(count, bytes.size() - start));
    bytes.copy(static_cast<char*>(buffer), read, start);
    open->second.position = start + read;
    return true;
}

bool DeleteOnClose(const UniqueFile& file) {
    State& state = Current();
    auto open = state.openFiles.find(file.get());
    if (open == state.openFiles.end()) {
        state.Log(Call::DeleteOnClose, "unknown");
        return false;
    }
    const std::string& name = open->second.name;
    state.Log(Call::DeleteOnClose, name);
    // A scripted refusal stands for the file of a program that still runs.
    if (DeleteRefusedByScript(state, name) || state.nodes.at(open->second.path).readOnly) return false;
    open->second.deleteOnClose = true;
    return true;
}

bool OwnedByThisUser(const char* path) {
    State& state = Current();
    state.Log(Call::OwnedByThisUser, path);
    if (TooLongForTheSystem(path)) return false;
    auto node = state.nodes.find(state.Resolve(path));
    return node != state.nodes.end() && !node->second.othersOwn;
}

// --- file_check.h: a folder's security ---

bool ReadFolderSecurity(const char* path, FolderSecurity& security) {
    State& state = Current();
    state.Log(Call::ReadFolderSecurity, path);
    const std::string full = state.Resolve(path);
    if (TooLongForTheSystem(path) || !state.IsFolder(full) || state.unreadableSecurity.count(full)) return false;
    auto given = state.securities.find(full);
    security = given != state.securities.end()
                   ? given->second
                   : scripted::Security(Trustee::ThisUser, {{0x1f01ff, Trustee::ThisUser, true, false}});
    return true;
}

// --- uuid.h ---

bool GenerateUuid(Uuid& uuid) {
    State& state = Current();
    state.Log(Call::GenerateUuid);
    if (state.uuidGenerationFails) return false;
    for (int i = 0; i < 16; ++i) uuid.bytes[i] = static_cast<unsigned char>(i + 1);
    return true;
}

bool UuidToText(const Uuid&, CString& text) {
    State& state = Current();
    state.Log(Call::UuidToText);
    if (state.uuidTextFails) return false;
    text = CString(state.uuidText.c_str());
    return true;
}

// --- process.h ---

StartOutcome StartProcess(const char* program, char* commandLine, ProcessHandles& started) {
    State& state = Current();
    state.Log(Call::CreateProcess, std::string(program) + " | " + commandLine);
    // Like CreateProcess, which starts only a program file that is there, not while it is open
    // with no sharing, and only one that is a program: it opens the file before it reads it.
    const std::string full = state.Resolve(program);
    if (!state.IsFile(full)) return StartOutcome::Refused;
    if (Refused(state, full, Ask::Shared)) return StartOutcome::FileInUse;
    if (state.noPrograms.count(full)) return StartOutcome::Refused;
    state.startedProgram = program;
    state.startedCommandLine = commandLine;
    state.startedInDirectory = state.current;
    started.process.reset(scripted::kProcessHandle);
    started.thread.reset(scripted::kThreadHandle);
    return StartOutcome::Started;
}

bool WaitForProcessEnd(const UniqueProcess& process, unsigned long& exitStatus) {
    State& state = Current();
    state.Log(Call::Wait, process.get() == scripted::kProcessHandle ? "" : "unknown");
    if (state.whileRunning) state.whileRunning(state);
    if (state.exitStatus) exitStatus = *state.exitStatus;
    return state.exitStatus.has_value();
}

// --- module.h ---

bool ReadModuleFileName(wchar_t* buffer, unsigned room) {
    State& state = Current();
    state.Log(Call::ReadModuleFileName);
    std::wstring wide = state.moduleWidePath;
    if (wide.empty()) {
        for (char c : state.modulePath) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    if (wide.empty() || wide.size() >= room) return false;
    wide.copy(buffer, wide.size());
    buffer[wide.size()] = L'\0';
    return true;
}

bool ExecutablePathInAnsi(const wchar_t*, CString& path) {
    State& state = Current();
    path = CString(state.modulePath.c_str());
    return !state.modulePath.empty();
}

bool SearchSystemFolderOnly() {
    Current().Log(Call::SearchSystemFolderOnly);
    return !Current().lacksDefaultDllDirectories;
}

void LeaveCurrentFolderOutOfSearch() {
    Current().Log(Call::LeaveCurrentFolderOutOfSearch);
}

void LoadSystemLibrary(const char* name) {
    if (strlen(name) >= 32) {
        fprintf(stderr, "LoadSystemLibrary: the Win32 side has no room for %s\n", name);
        abort();
    }
    Current().Log(Call::LoadSystemLibrary, name);
}

bool IsLeadByte(unsigned char byte) {
    // Not logged: it is asked once per byte of a path and says nothing about the run's steps.
    return Current().leadBytes.count(byte) != 0;
}

bool IsSuperscriptDigit(const char* text, int bytes) {
    return Current().superscriptDigits.count(std::string(text, bytes)) != 0;
}

// --- pause.h ---

void Pause(unsigned milliseconds) {
    State& state = Current();
    state.Log(Call::Pause, std::to_string(milliseconds));
    state.elapsedMs += milliseconds;
}

// --- message_box.h ---

int ShowMessageBox(const char* text, const wchar_t* caption, unsigned type) {
    State& state = Current();
    state.Log(Call::MessageBox, text);
    state.boxes.push_back(State::Box{text, caption ? caption : L"<null>", type});
    return 1;  // OK
}

// --- os_file.h ---

bool SearchFinds(const char* name) {
    State& state = Current();
    state.Log(Call::Search, name);
    if (TooLongForTheSystem(name)) return false;
    const std::string full = state.Resolve(name);
    if (full.empty()) return false;
    const std::string parent = scripted::ParentOf(full);
    // A search opens the folder, which a handle that shares it with nobody refuses.
    if (Refused(state, parent, Ask::Shared)) return false;
    const std::string pattern = full.substr(full.rfind('\\') + 1);
    for (const auto& node : state.nodes) {
        if (node.first.size() > 3 && scripted::SameName(scripted::ParentOf(node.first), parent) &&
            scripted::Matches(pattern, node.first.substr(node.first.rfind('\\') + 1))) {
            return true;
        }
    }
    return false;
}

unsigned long GetFullPath(const char* name, char* buffer, unsigned long room) {
    State& state = Current();
    const std::string full = state.Resolve(name);
    if (full.empty()) return 0;
    if (full.size() >= room) return static_cast<unsigned long>(full.size() + 1);
    full.copy(buffer, full.size());
    buffer[full.size()] = '\0';
    return static_cast<unsigned long>(full.size());
}

bool QueryVolume(const char* root) {
    State& state = Current();
    state.Log(Call::QueryVolume, root);
    // Only a drive that holds anything has a volume.
    return state.nodes.count(root) != 0 && state.silentVolumes.count(root) == 0;
}

UniqueFile OpenFileHandle(const char* name, bool write, bool create) {
    State& state = Current();
    state.Log(Call::Open, name);
    if (TooLongForTheSystem(name)) return UniqueFile();
    const std::string full = state.Resolve(name);
    auto node = state.nodes.find(full);
    const bool present = node != state.nodes.end();
    const bool refused = full.empty() || state.createFails.count(name) ||
                         (present && (node->second.folder || (write && node->second.readOnly))) ||
                         (!present && !create) || Refused(state, full, Ask::Alone) ||
                         !state.IsFolder(scripted::ParentOf(full));
    if (refused) return UniqueFile();
    if (create) {
        state.nodes[full] = scripted::Node();  // created, or emptied
        Touch(state, full);
    }
    return OpenHandle(state, full, name, write);
}

bool WriteOnce(const UniqueFile& file, const void* data, unsigned long count, unsigned long& written) {
    State& state = Current();
    written = 0;
    auto open = state.openFiles.find(file.get());
    if (open == state.openFiles.end() || !open->second.writable) {
        state.Log(Call::Write, "<not writable> " + std::to_string(count));
        return false;
    }
    const std::string& name = open->second.name;
    state.Log(Call::Write, name + " " + std::to_string(count));
    if (state.writeFails.count(name)) return false;
    std::string& bytes = state.nodes[open->second.path].bytes;
    const char* text = static_cast<const char*>(data);
    auto shortWrite = state.shortWrites.find(name);
    // The disk takes only part of it; what was written stays in the file.
    written = shortWrite != state.shortWrites.end() && shortWrite->second < count ? shortWrite->second : count;
    const int call = ++state.writeCalls[name];
    auto fault = state.pieceFaults.find(name);
    if (fault != state.pieceFaults.end() && fault->second.call == call) {
        written = fault->second.written < count ? fault->second.written : count;
    }
    state.writtenBytes[name] += written;
    if (!state.keepNoWrittenBytes) bytes.append(text, written);
    return fault == state.pieceFaults.end() || fault->second.call != call || fault->second.succeeds;
}

UniqueFile CreateNewFileHandle(const char* name, bool& exists) {
    State& state = Current();
    state.Log(Call::CreateNew, name);
    exists = false;
    if (TooLongForTheSystem(name)) return UniqueFile();
    const std::string full = state.Resolve(name);
    if (full.empty() || state.createFails.count(name) || !state.IsFolder(scripted::ParentOf(full))) {
        return UniqueFile();
    }
    // A folder of that name counts as one that exists, as for the system.
    exists = state.nodes.count(full) != 0;
    if (exists) return UniqueFile();
    state.nodes[full] = scripted::Node();
    Touch(state, full);
    return OpenHandle(state, full, name, true);
}
