#pragma once

#include "unique_handle.h"

// The two handles that starting a program gives.
struct ProcessHandles {
    UniqueProcess process;
    UniqueThread thread;
};

// How a start went.
enum class StartOutcome {
    Started,
    FileInUse,  // another process holds the program's file with no sharing: worth trying again
    Refused,    // no such file, no valid program, or any other refusal
};

// Starts `program` with `commandLine` (writable, as the system may change it in place),
// inheriting no handles but the environment and the current directory.
StartOutcome StartProcess(const char* program, char* commandLine, ProcessHandles& started);

// Waits without time-out until the process has ended, then gives its exit status; false when
// the status cannot be read.
bool WaitForProcessEnd(const UniqueProcess& process, unsigned long& exitStatus);
