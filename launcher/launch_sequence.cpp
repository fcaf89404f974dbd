#include "launch_sequence.h"

#include "clean_up.h"
#include "entry_extraction.h"
#include "main_program_run.h"
#include "work_folder.h"

void RunLaunchSequence() {
    const CString workFolder = MakeWorkFolder();
    // Without a folder of its own the run would write into, take libraries from, and start a
    // program out of whatever directory happens to be current: end instead.
    if (workFolder.IsEmpty()) return;

    CString languageName;
    if (!ExtractPackagedFiles(languageName)) return;

    ProcessHandles mainProgram;
    if (!RunMainProgram(workFolder, mainProgram)) return;

    CleanUpAfterRun(workFolder, languageName, mainProgram);
}
