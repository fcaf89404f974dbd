#pragma once

#include "unique_handle.h"

// The operating system's file calls under CFile. They keep no limits of their own: CFile
// checks names and full paths before it calls them.

// True when a directory search for `name` finds an entry, a file or a folder. Wildcards match
// as in any directory search.
bool SearchFinds(const char* name);

// Writes the full path of `name` against the current directory into `buffer` (`room` bytes)
// and gives its length; when it does not fit, the room it needs, NUL included; 0 when no full
// path can be formed.
unsigned long GetFullPath(const char* name, char* buffer, unsigned long room);

// True when the volume whose root is `root` ("X:\") reports its information.
bool QueryVolume(const char* root);

// Opens `name` shared with nobody: for writing or reading, and created (or emptied) or only
// opened when it exists. Empty when the system refuses.
UniqueFile OpenFileHandle(const char* name, bool write, bool create);

// One write call of `count` bytes; `written` gives how many went to the file.
bool WriteOnce(const UniqueFile& file, const void* data, unsigned long count, unsigned long& written);

// Creates `name` for writing, shared with nobody, only when no file or folder of that name
// exists; `exists` then says that one did. Empty when the system refuses.
UniqueFile CreateNewFileHandle(const char* name, bool& exists);
