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

// How the writing of one entry ended.
enum class Extraction {
    Written,  // created, written in full and closed
    Failed,   // not created, or not written or closed in full
    Damaged,  // its bytes are not the ones the build recorded: nothing of it is to be used
};

// Entries up to this size are checked and then written in one call, over any file of that
// name; larger ones are made as new and written in pieces, checked piece by piece.
const unsigned long kLargestSingleWrite = 1024 * 1024;
// The size of those pieces.
const unsigned long kPieceSize = 256 * 1024;

// Writes the found `entry`, whose bytes must give `sum` (entry_sum.h), to `name` in the current
// directory. An entry of up to kLargestSingleWrite bytes is checked first and written in one
// call, replacing any file of that name; a larger one is written in pieces of kPieceSize, each
// added to the sum just before it goes, so that its bytes are read once. `created` tells whether
// the file was created (or emptied) at all. The entry is released in every case.
Extraction ExtractEntry(StoreEntry& entry, unsigned sum, const char* name, bool& created);

// Writes the packaged files in order, each unless it is kept when present; the language file's
// name is read from the store when its turn comes. On a failure it shows that file's message,
// or the damaged launcher's for an entry of other bytes than the build's or a store without
// their sums, and gives false. `files` tells in either case what was created and the language
// name.
bool ExtractPackagedFiles(ExtractedFiles& files);
