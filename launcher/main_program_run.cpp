#include "main_program_run.h"

#include "entry_extraction.h"
#include "module.h"

CString GetLauncherFolder() {
    CString path = GetExecutablePath();
    const char* text = path;
    const int length = path.GetLength();
    int lastBackslash = -1;
    for (int i = 0; i < length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (IsLeadByte(byte) && i + 1 < length) {
            ++i;  // skip the trail byte, whatever its value
        } else if (byte == '\\') {
            lastBackslash = i;
        }
    }
    return lastBackslash < 0 ? path : path.Left(lastBackslash + 1);
}

CString BuildCommandLine(const CString& workFolder, const CString& launcherFolder) {
    return workFolder + "\\" + kMainProgramName + " " + launcherFolder;
}

bool RunMainProgram(const CString& workFolder, ProcessHandles& mainProgram) {
    const CString program = workFolder + "\\" + kMainProgramName;
    // The system may write into the command line, so it gets a buffer of its own, sized to the
    // text: a long temporary folder and a deep launcher folder still reach the program whole.
    CString commandLine = BuildCommandLine(workFolder, GetLauncherFolder());
    if (!StartProcess(program, commandLine.GetBuffer(), mainProgram)) return false;
    WaitForProcessEnd(mainProgram.process);
    return true;
}
