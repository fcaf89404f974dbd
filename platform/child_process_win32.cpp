#include "child_process.h"

#include <windows.h>

StartOutcome StartProcess(const char* program, char* commandLine, ProcessHandles& started) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;  // 68 bytes; nothing else is given to the program
    PROCESS_INFORMATION info = {};
    BOOL created = ::CreateProcessA(program,      // run exactly this file, no search
                                    commandLine,  // written back by the system
                                    /*lpProcessAttributes=*/nullptr,
                                    /*lpThreadAttributes=*/nullptr,
                                    /*bInheritHandles=*/FALSE,
                                    /*dwCreationFlags=*/0,
                                    /*lpEnvironment=*/nullptr,       // the launcher's own
                                    /*lpCurrentDirectory=*/nullptr,  // the launcher's own
                                    &startup, &info);
    if (!created) {
        // A scanner or an indexer that opened the new file for a moment without sharing.
        const DWORD error = ::GetLastError();
        return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? StartOutcome::FileInUse
                                                                                 : StartOutcome::Refused;
    }
    started.process.reset(info.hProcess);
    started.thread.reset(info.hThread);
    return StartOutcome::Started;
}

bool WaitForProcessEnd(const UniqueProcess& process, unsigned long& exitStatus) {
    ::WaitForSingleObject(process.get(), INFINITE);
    return ::GetExitCodeProcess(process.get(), &exitStatus) != FALSE;
}
