#include "clean_up.h"

#include "entry_extraction.h"
#include "file_system.h"
#include "main_program_run.h"
#include "packaged_files.h"
#include "pause.h"

namespace {

const int kDeleteAttempts = 3;
const unsigned kPauseAfterFailedDelete = 500;  // ms

}  // namespace

void DeleteExtractedFile(const char* name) {
    if (!FileIsPresent(name)) return;
    for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
        if (DeleteNamedFile(name)) return;
        // A process that the main program left behind may still be letting go of the file.
        Pause(kPauseAfterFailedDelete);
    }
}

void CleanUpAfterRun(const CString& workFolder, const CString& languageName, ProcessHandles& mainProgram) {
    for (const PackagedFile& file : kPackagedFiles) DeleteExtractedFile(NameOf(file, languageName));
    mainProgram.process.reset();
    mainProgram.thread.reset();
    // A folder that is our current directory cannot be removed.
    SetCurrentFolder(GetLauncherFolder());
    RemoveFolder(workFolder);
}
