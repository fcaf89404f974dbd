#pragma once

#include "unique_handle.h"

// The two handles that starting a program gives.
struct ProcessHandles {
    UniqueProcess process;
    UniqueThread thread;
};

// Starts `program` with `commandLine` (writable, as the system may change it in place),
// inheriting no handles but the environment and the current directory.
bool StartProcess(const char* program, char* commandLine, ProcessHandles& started);

// Waits without time-out until the process has ended.
void WaitForProcessEnd(const UniqueProcess& process);
