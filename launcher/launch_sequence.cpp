#include "launch_sequence.h"

#include "afx_app.h"
#include "clean_up.h"
#include "entry_extraction.h"
#include "main_program_run.h"
#include "work_folder.h"

void RunLaunchSequence() {
    const CString workFolder = MakeWorkFolder();
    // Without a folder of its own the run would write into, take libraries from, and start a
    // program out of whatever directory happens to be current: end instead.
    if (workFolder.IsEmpty()) return;

    ExtractedFiles files;
    if (!ExtractPackagedFiles(files)) {
        // The message has been shown; what this run wrote goes, as after any run.
        CleanUpAfterFailedExtraction(workFolder, files);
        return;
    }

    ProcessHandles mainProgram;
    // A program that is no valid program, or that the system refuses to start: the user is
    // told, and the files go as after a run.
    if (!RunMainProgram(workFolder, mainProgram)) AfxMessageBox("Failed to start Quorvane.exe", 0, 0);

    CleanUpAfterRun(workFolder, files.languageName, mainProgram);
}
