#pragma once

#include "afx_file.h"
#include "afx_string.h"

// One file that a run writes into the work folder and deletes after the main program.
struct PackagedFile {
    unsigned short entry;  // the store entry it is written from
    const char* name;      // null for the language file, whose name the store holds
    const char* message;   // shown when it cannot be written
    bool keptWhenPresent;  // a file of that name that is there already is used as it is
};

// The packaged files in the order they are written and deleted.
const int kPackagedFileCount = 4;
extern const PackagedFile kPackagedFiles[kPackagedFileCount];

// The main program's file name.
extern const char kMainProgramName[];

// Shown when the main program cannot be started.
extern const char kStartFailedMessage[];

// Shown when an entry's bytes are not the ones the build recorded, or the store lacks their sums.
extern const char kDamagedMessage[];

// Shown when the run has no work folder: the first file's own message, since the user can act
// on it the same way (free or fix the temporary folder).
extern const char* const kNoWorkFolderMessage;

// The file's name in the work folder: its own, or `languageName` for the language file.
inline CString NameOf(const PackagedFile& file, const CString& languageName) {
    return file.name ? CString(file.name) : languageName;
}

// True when `name` is present in the current directory, as a file or as a folder: the test by
// which extraction keeps a file and the clean-up looks for one to delete.
inline bool FileIsPresent(const char* name) {
    CFileStatus status;
    return CFile::GetStatus(name, status);
}
