#pragma once

#include "afx_string.h"
#include "unique_handle.h"

// Reads the temporary folder's path (ending with a backslash), in the ANSI code page exactly
// (or its short form where only that can be held exactly). False when the system gives none,
// it does not fit in 4096 characters, or the code page cannot hold it.
bool GetTempFolderPath(CString& path);

// Makes `path` the process's current directory.
bool SetCurrentFolder(const char* path);

// Creates a folder that only the process's own user can open, list or change, and whose files
// and folders inherit that. False when that protection cannot be had, the folder exists
// already, or it cannot be made: a folder that others could enter is never made.
bool CreatePrivateFolder(const char* path);

// Removes an empty folder that is no process's current directory.
bool RemoveFolder(const char* path);

// Deletes one file.
bool DeleteNamedFile(const char* name);

// True when `path` names a file or a folder. Asks about the entry itself, without searching
// the folder it is in: a folder held open for deletion refuses every search in it.
bool EntryExists(const char* path);

// Clears the read-only attribute of a file, keeping its other attributes. True only when the
// file was read-only and no longer is. It asks for no access that sharing refuses.
bool ClearReadOnly(const char* name);

// The system folder's path, a folder that always exists.
bool GetSystemFolderPath(CString& path);

// Times as the file system keeps them: 100-nanosecond ticks since 1601, UTC.
using FileTime = unsigned long long;

// The current time.
FileTime CurrentFileTime();

// One entry directly in a folder.
struct FolderEntry {
    const char* name;
    bool folder;
    bool reparsePoint;  // a link or a junction: what it leads to is somewhere else
    FileTime lastWrite;
};

// Receives the entries of a folder listing, one at a time; false from Visit ends the listing.
class FolderVisitor {
public:
    virtual bool Visit(const FolderEntry& entry) = 0;

protected:
    ~FolderVisitor() = default;
};

// Gives `visitor` each entry directly in `folder` (a path ending with a backslash) whose name
// matches `mask` ('?' and '*' as the system's search takes them), but "." and "..", until it
// says to end. Entries may be removed meanwhile.
void ListFolder(const char* folder, const char* mask, FolderVisitor& visitor);

// Opens the folder at `path` for deletion, shared with nobody, without following a link or a
// junction. Empty when the system refuses: the folder is some live process's current directory
// (which the system never shares for deletion), it is not this user's, or it is gone. While the
// handle is held, no process can enter the folder.
UniqueFile OpenFolderExclusively(const char* path);
