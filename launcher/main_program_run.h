#pragma once

#include "afx_string.h"
#include "child_process.h"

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
