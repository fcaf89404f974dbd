#include "scripted_platform.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "afx_app.h"
#include "afx_file.h"
#include "file_system.h"
#include "module.h"
#include "pause.h"
#include "process.h"
#include "uuid.h"

namespace scripted {

namespace {

State* g_state = nullptr;

// What Windows' MAX_PATH allows, NUL included.
const size_t kMaxPath = 260;

// Error codes the fake hands to CFileException; the launcher never looks at them.
const unsigned long kAccessDenied = 5;
const unsigned long kDiskFull = 112;

std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('\\');
    if (slash == std::string::npos) return std::string();
    if (slash == 2 && path[1] == ':') return path.substr(0, 3);  // "X:\"
    return path.substr(0, slash);
}

}  // namespace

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
}

std::string State::Resolve(const std::string& name) const {
    if (name.empty()) return std::string();
    std::string path;
    if (name.size() >= 2 && name[1] == ':') {
        path = name;
    } else if (name[0] == '\\') {
        path = current.substr(0, 2) + name;  // the current drive's root
    } else {
        path = current + (current.back() == '\\' ? "" : "\\") + name;
    }
    while (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

void State::AddFolder(const std::string& path) {
    // Every folder on the way is made too, as a real tree has them.
    for (size_t slash = path.find('\\'); slash != std::string::npos; slash = path.find('\\', slash + 1)) {
        const std::string prefix = slash == 2 ? path.substr(0, 3) : path.substr(0, slash);
        nodes[prefix].folder = true;
    }
    std::string full = path;
    while (full.size() > 3 && full.back() == '\\') full.pop_back();
    nodes[full].folder = true;
}

void State::AddFile(const std::string& path, const std::string& bytes, bool readOnly) {
    const std::string full = Resolve(path);
    AddFolder(ParentOf(full));
    Node& node = nodes[full];
    node.folder = false;
    node.readOnly = readOnly;
    node.bytes = bytes;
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
        if (node.first.size() > prefix.size() && node.first.compare(0, prefix.size(), prefix) == 0) {
            found.push_back(node.first);
        }
    }
    return found;
}

std::vector<std::string> State::Events(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> found;
    for (const std::string& event : log) {
        for (const std::string& prefix : prefixes) {
            if (event.compare(0, prefix.size(), prefix) == 0) {
                found.push_back(event);
                break;
            }
        }
    }
    return found;
}

int State::Count(const std::string& event) const {
    int count = 0;
    for (const std::string& entry : log) count += entry == event;
    return count;
}

void State::OnFindEntry(unsigned short id, bool found) {
    log.push_back("FindEntry " + std::to_string(id));
    if (found) ++finds[id];
}

void State::OnReleaseEntry(unsigned short id) {
    log.push_back("Release " + std::to_string(id));
    ++releases[id];
}

}  // namespace scripted

using scripted::Current;
using scripted::State;

namespace {

// The limits that CFile keeps for every name: the name and its full path below MAX_PATH.
bool WithinLimits(const State& state, const char* name) {
    const std::string text = name;
    if (text.empty() || text.size() >= scripted::kMaxPath) return false;
    return state.Resolve(text).size() < scripted::kMaxPath;
}

bool IsOpen(const State& state, const std::string& path) {
    for (const auto& open : state.openFiles) {
        if (open.second.path == path) return true;
    }
    return false;
}

}  // namespace

// --- unique_handle.h ---

void CloseOsHandle(void* handle) {
    State& state = Current();
    if (handle == scripted::kProcessHandle) {
        state.log.push_back("CloseHandle process");
    } else if (handle == scripted::kThreadHandle) {
        state.log.push_back("CloseHandle thread");
    } else if (state.openFiles.count(handle)) {
        state.log.push_back("CloseHandle file " + state.openFiles[handle].name);
        state.openFiles.erase(handle);
    } else {
        state.log.push_back("CloseHandle unknown");
    }
}

// --- file_system.h ---

bool GetTempFolderPath(CString& path) {
    State& state = Current();
    state.log.push_back("GetTempFolderPath");
    if (state.tempPathUnavailable) return false;
    path = CString(state.tempPath.c_str());
    return true;
}

bool SetCurrentFolder(const char* path) {
    State& state = Current();
    state.log.push_back(std::string("SetCurrentFolder ") + path);
    const std::string full = state.Resolve(path);
    if (state.setCurrentFolderFails.count(full) || !state.IsFolder(full)) return false;
    state.current = full;
    return true;
}

bool CreateFolder(const char* path) {
    State& state = Current();
    state.log.push_back(std::string("CreateFolder ") + path);
    if (state.createFolderFails) return false;
    const std::string full = state.Resolve(path);
    if (full.empty() || state.nodes.count(full) || !state.IsFolder(scripted::ParentOf(full))) return false;
    state.nodes[full].folder = true;
    return true;
}

bool RemoveFolder(const char* path) {
    State& state = Current();
    state.log.push_back(std::string("RemoveFolder ") + path);
    const std::string full = state.Resolve(path);
    // Like RemoveDirectory: only an empty folder that is nobody's current directory goes.
    if (!state.IsFolder(full) || !state.Below(full).empty() || full == state.current) return false;
    state.nodes.erase(full);
    return true;
}

bool DeleteNamedFile(const char* name) {
    State& state = Current();
    state.log.push_back(std::string("DeleteFile ") + name);
    ++state.deleteAttempts[name];
    auto failing = state.deleteFailures.find(name);
    if (failing != state.deleteFailures.end() && failing->second != 0) {
        if (failing->second > 0) --failing->second;
        return false;
    }
    const std::string full = state.Resolve(name);
    auto node = state.nodes.find(full);
    if (node == state.nodes.end() || node->second.folder || node->second.readOnly || IsOpen(state, full)) {
        return false;
    }
    state.nodes.erase(node);
    return true;
}

// --- uuid.h ---

bool GenerateUuid(Uuid& uuid) {
    State& state = Current();
    state.log.push_back("GenerateUuid");
    if (state.uuidGenerationFails) return false;
    for (int i = 0; i < 16; ++i) uuid.bytes[i] = static_cast<unsigned char>(i + 1);
    return true;
}

bool UuidToText(const Uuid&, CString& text) {
    State& state = Current();
    state.log.push_back("UuidToText");
    if (state.uuidTextFails) return false;
    text = CString(state.uuidText.c_str());
    return true;
}

// --- process.h ---

bool StartProcess(const char* program, char* commandLine, ProcessHandles& started) {
    State& state = Current();
    state.log.push_back(std::string("CreateProcess ") + program + " | " + commandLine);
    if (state.processStartFails) return false;
    state.startedProgram = program;
    state.startedCommandLine = commandLine;
    state.startedInDirectory = state.current;
    started.process.reset(scripted::kProcessHandle);
    started.thread.reset(scripted::kThreadHandle);
    return true;
}

void WaitForProcessEnd(const UniqueProcess& process) {
    State& state = Current();
    state.log.push_back(process.get() == scripted::kProcessHandle ? "Wait" : "Wait unknown");
    if (state.whileRunning) state.whileRunning(state);
}

// --- module.h ---

CString GetExecutablePath() {
    State& state = Current();
    state.log.push_back("GetExecutablePath");
    return CString(state.modulePath.c_str());
}

bool IsLeadByte(unsigned char byte) {
    // Not logged: it is asked once per byte of a path and says nothing about the run's steps.
    return Current().leadBytes.count(byte) != 0;
}

// --- pause.h ---

void Pause(unsigned milliseconds) {
    State& state = Current();
    state.log.push_back("Pause " + std::to_string(milliseconds));
    state.elapsedMs += milliseconds;
}

// --- afx_file.h ---

bool CFile::GetStatus(const char* name, CFileStatus& status) {
    State& state = Current();
    state.log.push_back(std::string("GetStatus ") + name);
    if (!WithinLimits(state, name)) return false;
    auto node = state.nodes.find(state.Resolve(name));
    if (node == state.nodes.end()) return false;
    status.m_size = node->second.bytes.size();
    status.m_attribute = (node->second.folder ? 0x10 : 0) | (node->second.readOnly ? 0x01 : 0);
    return true;
}

bool CFile::Open(const char* name, unsigned flags, CFileException* error) {
    m_file.reset();
    State& state = Current();
    state.log.push_back(std::string("Open ") + name);
    const std::string full = WithinLimits(state, name) ? state.Resolve(name) : std::string();
    auto node = state.nodes.find(full);
    const bool present = node != state.nodes.end();
    const bool refused = full.empty() || state.createFails.count(name) ||
                         (present && (node->second.folder || node->second.readOnly)) ||
                         (!present && !(flags & modeCreate)) || IsOpen(state, full) ||
                         !state.IsFolder(scripted::ParentOf(full));
    if (refused) {
        if (error) *error = CFileException(CFileException::generic, scripted::kAccessDenied);
        return false;
    }
    if (flags & modeCreate) state.nodes[full] = scripted::Node();  // created, or emptied
    void* handle = reinterpret_cast<void*>(static_cast<uintptr_t>(state.nextFileHandle++));
    state.openFiles[handle] = State::OpenFile{full, name};
    m_file.reset(handle);
    return true;
}

void CFile::Write(const void* data, unsigned long count) {
    State& state = Current();
    auto open = state.openFiles.find(m_file.get());
    if (open == state.openFiles.end()) {
        state.log.push_back("Write <not open> " + std::to_string(count));
        throw CFileException(CFileException::generic, scripted::kAccessDenied);
    }
    const std::string& name = open->second.name;
    state.log.push_back("Write " + name + " " + std::to_string(count));
    if (count == 0) return;
    if (state.writeFails.count(name)) throw CFileException(CFileException::generic, scripted::kAccessDenied);
    std::string& bytes = state.nodes[open->second.path].bytes;
    const char* text = static_cast<const char*>(data);
    auto shortWrite = state.shortWrites.find(name);
    if (shortWrite != state.shortWrites.end() && shortWrite->second < count) {
        // The disk took only part of it; what was written stays in the file.
        bytes.append(text, shortWrite->second);
        throw CFileException(CFileException::diskFull, scripted::kDiskFull);
    }
    bytes.append(text, count);
}

void CFile::Close() {
    if (!m_file.is_valid()) return;
    State& state = Current();
    void* handle = m_file.release();
    auto open = state.openFiles.find(handle);
    const std::string name = open == state.openFiles.end() ? "<not open>" : open->second.name;
    if (open != state.openFiles.end()) state.openFiles.erase(open);
    state.log.push_back("Close " + name);
    // The handle is gone either way, as with the real CloseHandle.
    if (state.closeFails.count(name)) throw CFileException(CFileException::generic, scripted::kAccessDenied);
}

// --- afx_app.h ---

bool CWinApp::InitInstance() {
    Current().log.push_back("InitInstance base");
    return true;
}

int CWinApp::ExitInstance() {
    Current().log.push_back("ExitInstance base");
    return 0;
}

int CWinApp::DoMessageBox(const char* text, unsigned, unsigned) {
    Current().log.push_back(std::string("MessageBox ") + text);
    return 1;  // OK
}
