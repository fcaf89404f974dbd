#pragma once

#include "afx_string.h"

// The length of a UUID's text form, the work folder's name.
const int kUuidTextLength = 36;

// Puts the text form of a newly generated UUID into `name`; on failure `name` is unchanged.
bool CreateUniqueName(CString& name);

// True when `name` is exactly the text form CreateUniqueName gives: 36 characters, lower-case
// hexadecimal in groups of 8, 4, 4, 4 and 12, joined by hyphens.
bool IsWorkFolderName(const char* name);

// That form as a search mask, which lets a listing give few of a folder's other entries;
// IsWorkFolderName stays the exact check.
extern const char kWorkFolderMask[];

// Where a run works: the temporary folder, ending with a backslash (empty when it could not be
// read), and the work folder made in it, "<temporary folder><uuid>" (empty when none was made).
struct WorkFolder {
    CString tempFolder;
    CString path;
};

// Creates "<temporary folder><uuid>" and makes it the current directory. Gives it with the
// temporary folder; its path is empty when no folder could be made (the current directory is
// then the start directory or the temporary folder, depending on the step that failed). A
// folder that was made but cannot be entered is removed again: a run that cannot use it leaves
// nothing.
WorkFolder MakeWorkFolder();
