#pragma once

#include "afx_string.h"
#include "packaged_files.h"
#include "payload_store.h"

// What an extraction put into the current directory.
struct ExtractedFiles {
    // The language file's name, read from the store when its turn came; empty before.
    CString languageName;
    // Which of the packaged files (in their table's order) this run created, in full or not.
    // A file that was there before and kept, or that could not be created, was not.
    bool created[kPackagedFileCount] = {};
};

// True when `name` is present in the current directory, as a file or as a folder.
bool FileIsPresent(const char* name);

// Writes the found `entry` to `name` in the current directory in one write, replacing any file
// of that name. True only when the file was created, written in full and closed; `created`
// tells whether the file was created (or emptied) at all. The entry is released in every case.
bool ExtractEntry(StoreEntry& entry, const char* name, bool& created);

// Writes the packaged files in order, each unless it is kept when present; the language file's
// name is read from the store when its turn comes. On a failure it shows that file's message
// and gives false. `files` tells in either case what was created and the language name.
bool ExtractPackagedFiles(ExtractedFiles& files);
