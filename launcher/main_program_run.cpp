#include "main_program_run.h"

#include "executable_path.h"
#include "held_file_pause.h"
#include "packaged_files.h"
#include "pause.h"

CString GetLauncherFolder() {
    return ExecutableFolder();
}

bool RunMainProgram(const CString& workFolder, ProcessHandles& mainProgram) {
    const CString program = workFolder + "\\" + kMainProgramName;
    for (int attempt = 1;; ++attempt) {
        // The system may write into the command line, so each start gets a buffer of its own,
        // sized to the text: a long temporary folder and a deep launcher folder still reach the
        // program whole.
        CString commandLine = program + " " + GetLauncherFolder();
        const StartOutcome outcome = StartProcess(program, commandLine.GetBuffer(), mainProgram);
        if (outcome == StartOutcome::Started) break;
        // A scanner that opened the new file for a moment lets go of it soon; nothing else does.
        if (outcome == StartOutcome::Refused || attempt == kHeldFileAttempts) return false;
        Pause(kHeldFilePause);
    }
    WaitForProcessEnd(mainProgram.process);
    return true;
}
