#pragma once

#include "afx_string.h"
#include "entry_extraction.h"
#include "child_process.h"
#include "work_folder.h"

// Deletes a file; when the delete is refused and the file is read-only, clears that attribute
// and deletes it again at once. No pause: a held file is not waited for here.
bool DeleteEvenIfReadOnly(const char* name);

// Attempts to delete a file of the current directory up to three times, pausing 500 ms after
// each failed attempt. A name that is not present costs no attempt.
void DeleteExtractedFile(const char* name);

// After the main program ended, or could not be started: deletes the packaged files, closes
// the main program's handles (process, then thread), leaves the work folder and removes it if
// it is empty by then.
void CleanUpAfterRun(const WorkFolder& work, const CString& languageName, ProcessHandles& mainProgram);

// After a file could not be written: deletes the files that this run created, never one that
// was there before, leaves the work folder and removes it if it is empty by then.
void CleanUpAfterFailedExtraction(const WorkFolder& work, const ExtractedFiles& files);
