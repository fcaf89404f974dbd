#include "launch_sequence.h"

#include "afx_app.h"
#include "clean_up.h"
#include "entry_extraction.h"
#include "interrupted_runs.h"
#include "main_program_run.h"
#include "packaged_files.h"
#include "work_folder.h"

namespace {

// The run itself. Gives the work folder it made, or the empty text when it made none.
CString RunInWorkFolder() {
    // A path that was cut short, or taken for another in the code page, names no folder of
    // ours: nothing can be derived from it, the main program's argument least of all.
    if (GetLauncherFolder().IsEmpty()) {
        AfxMessageBox(kStartFailedMessage, 0, 0);
        return CString();
    }

    CString workFolder = MakeWorkFolder();
    if (workFolder.IsEmpty()) {
        // Without a folder of its own the run would write into, take libraries from, and start
        // a program out of whatever directory happens to be current: it ends instead, and says
        // so as it would when its first file could not be written.
        AfxMessageBox(kPackagedFiles[0].message, 0, 0);
        return workFolder;
    }

    ExtractedFiles files;
    if (!ExtractPackagedFiles(files)) {
        // The message has been shown; what this run wrote goes, as after any run.
        CleanUpAfterFailedExtraction(workFolder, files);
        return workFolder;
    }

    ProcessHandles mainProgram;
    // A program that is no valid program, or that the system refuses to start: the user is
    // told, and the files go as after a run.
    if (!RunMainProgram(workFolder, mainProgram)) AfxMessageBox(kStartFailedMessage, 0, 0);

    CleanUpAfterRun(workFolder, files.languageName, mainProgram);
    return workFolder;
}

}  // namespace

void RunLaunchSequence() {
    const CString workFolder = RunInWorkFolder();
    // Last, so that it costs the user no wait before the main program, nor after a message.
    FinishInterruptedRuns(workFolder);
}
