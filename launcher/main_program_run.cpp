#include "main_program_run.h"

#include "executable_path.h"
#include "packaged_files.h"

CString GetLauncherFolder() {
    return ExecutableFolder();
}

bool RunMainProgram(const CString& workFolder, ProcessHandles& mainProgram) {
    const CString program = workFolder + "\\" + kMainProgramName;
    // The system may write into the command line, so it gets a buffer of its own, sized to the
    // text: a long temporary folder and a deep launcher folder still reach the program whole.
    CString commandLine = program + " " + GetLauncherFolder();
    if (!StartProcess(program, commandLine.GetBuffer(), mainProgram)) return false;
    WaitForProcessEnd(mainProgram.process);
    return true;
}
