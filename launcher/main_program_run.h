#pragma once

#include "afx_string.h"
#include "child_process.h"

// The folder of the launcher's executable, up to and including its last backslash (double-byte
// characters count as one, so a trail byte of 0x5C is no backslash); the whole path if it has
// none. Empty when the launcher's own path could not be had whole and exactly.
CString GetLauncherFolder();

// How a run of the main program went.
enum class RunOutcome {
    NotStarted,      // the system refused the start; no handles
    Ended,           // it ran, and whatever its exit status says is its own business
    EndedByLoader,   // the system's loader ended it before it ran: a library or an import missing
};

// Starts "<work folder>\Quorvane.exe" with the command line "<that path> <launcher folder>"
// and waits until its own process has ended. A start refused because another process holds
// the file is tried again after a pause, three attempts in all.
RunOutcome RunMainProgram(const CString& workFolder, ProcessHandles& mainProgram);
