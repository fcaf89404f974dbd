#pragma once

#include "afx_string.h"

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

// Clears the read-only attribute of a file, keeping its other attributes.
bool ClearReadOnly(const char* name);

// The system folder's path, a folder that always exists.
bool GetSystemFolderPath(CString& path);
