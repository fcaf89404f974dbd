#pragma once

#include "afx_string.h"
#include "payload_store.h"

// True when `name` is present in the current directory, as a file or as a folder.
bool FileIsPresent(const char* name);

// Writes the found `entry` to `name` in the current directory in one write, replacing any file
// of that name. True only when the file was created, written in full and closed. The entry is
// released in every case.
bool ExtractEntry(StoreEntry& entry, const char* name);

// Writes the packaged files in order, each unless it is kept when present; the language file's
// name is read from the store when its turn comes. On a failure it shows that file's message
// and gives false; otherwise true and the language name.
bool ExtractPackagedFiles(CString& languageName);
