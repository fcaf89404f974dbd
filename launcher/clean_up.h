#pragma once

#include "afx_string.h"
#include "process.h"

// Attempts to delete a file of the current directory up to three times, pausing 500 ms after
// each failed attempt. A name that is not present costs no attempt.
void DeleteExtractedFile(const char* name);

// Deletes the packaged files, closes the main program's handles (process, then thread),
// returns to the launcher folder and removes the work folder if it is empty by then.
void CleanUpAfterRun(const CString& workFolder, const CString& languageName, ProcessHandles& mainProgram);
