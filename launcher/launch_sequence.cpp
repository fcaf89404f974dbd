#include "launch_sequence.h"

#include "afx_app.h"
#include "clean_up.h"
#include "entry_extraction.h"
#include "executable_path.h"
#include "interrupted_runs.h"
#include "main_program_run.h"
#include "packaged_files.h"
#include "work_folder.h"

namespace {

// One call for every message of the run: the box's type and help id are always the defaults.
void Say(const char* message) {
    AfxMessageBox(message, 0, 0);
}

// The run itself. Gives where it worked: the work folder's path is empty when it made none.
WorkFolder RunInWorkFolder() {
    // A path that was cut short, or taken for another in the code page, names no folder of
    // ours: nothing can be derived from it, the main program's argument least of all.
    if (GetLauncherFolder().IsEmpty()) {
        Say(kStartFailedMessage);
        return WorkFolder();
    }

    WorkFolder work = MakeWorkFolder();
    if (work.path.IsEmpty()) {
        // Without a folder of its own the run would write into, take libraries from, and start
        // a program out of whatever directory happens to be current: it ends instead, and says so.
        Say(kNoWorkFolderMessage);
        return work;
    }

    ExtractedFiles files;
    if (!ExtractPackagedFiles(files)) {
        // The message has been shown; what this run wrote goes, as after any run.
        CleanUpAfterFailedExtraction(work, files);
        return work;
    }

    ProcessHandles mainProgram;
    // A program that is no valid program, or that the system refuses to start: the user is
    // told, and the files go as after a run.
    const RunOutcome run = RunMainProgram(work.path, mainProgram);
    if (run == RunOutcome::NotStarted) Say(kStartFailedMessage);

    CleanUpAfterRun(work, files.languageName, mainProgram);
    // A program that the loader ended before it ran is no start either, though the system took
    // it; with the program gone nothing holds the files, so they go before the user is told.
    if (run == RunOutcome::EndedByLoader) Say(kStartFailedMessage);
    return work;
}

}  // namespace

void RunLaunchSequence() {
    // Last, so that it costs the user no wait before the main program, nor after a message.
    FinishInterruptedRuns(RunInWorkFolder());
}
