#include "main_program_run.h"

#include "executable_path.h"
#include "held_file_pause.h"
#include "packaged_files.h"
#include "pause.h"

namespace {

// The statuses with which the loader ends a process whose program it cannot bind: a library
// not found, an ordinal not found, an entry point not found, a bad image, a library whose
// start-up failed. A program's own crash or exit code is none of these.
const unsigned long kLoaderFailures[] = {0xC0000135, 0xC0000138, 0xC0000139, 0xC000007B, 0xC0000142};

bool IsLoaderFailure(unsigned long status) {
    for (unsigned long failure : kLoaderFailures) {
        if (status == failure) return true;
    }
    return false;
}

}  // namespace

RunOutcome RunMainProgram(const CString& workFolder, ProcessHandles& mainProgram) {
    const CString program = workFolder + "\\" + kMainProgramName;
    for (int attempt = 1;; ++attempt) {
        // The system may write into the command line, so each start gets a buffer of its own,
        // sized to the text: a long temporary folder and a deep launcher folder still reach the
        // program whole.
        CString commandLine = program + " " + GetLauncherFolder();
        const StartOutcome outcome = StartProcess(program, commandLine.GetBuffer(), mainProgram);
        if (outcome == StartOutcome::Started) break;
        // A scanner that opened the new file for a moment lets go of it soon; nothing else does.
        if (outcome == StartOutcome::Refused || attempt == kHeldFileAttempts) return RunOutcome::NotStarted;
        Pause(kHeldFilePause);
    }
    // A status that cannot be read says nothing against the program.
    unsigned long status;
    const bool known = WaitForProcessEnd(mainProgram.process, status);
    return known && IsLoaderFailure(status) ? RunOutcome::EndedByLoader : RunOutcome::Ended;
}
