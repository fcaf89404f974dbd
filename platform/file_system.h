#pragma once

#include "afx_string.h"

// Reads the temporary folder's path (ending with a backslash) through a 4096-byte buffer.
// False when the system gives none or it does not fit.
bool GetTempFolderPath(CString& path);

// Makes `path` the process's current directory.
bool SetCurrentFolder(const char* path);

// Creates a folder with default security; false when it exists already or cannot be made.
bool CreateFolder(const char* path);

// Removes an empty folder that is no process's current directory.
bool RemoveFolder(const char* path);

// Deletes one file.
bool DeleteNamedFile(const char* name);
