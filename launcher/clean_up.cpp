#include "clean_up.h"

#include "executable_path.h"
#include "file_system.h"
#include "held_file_pause.h"
#include "packaged_files.h"
#include "pause.h"
#include "work_folder.h"

namespace {

// A folder that is the current directory cannot be removed, so the run goes back to the
// launcher folder first. That folder may be gone or refuse entry by now (a pulled stick, a
// portable folder moved while the main program ran): then any folder that exists will do, the
// temporary folder or else the system folder.
void LeaveAndRemoveWorkFolder(const WorkFolder& work) {
    if (!SetCurrentFolder(GetLauncherFolder())) {
        CString systemFolder;
        if (!SetCurrentFolder(work.tempFolder) && GetSystemFolderPath(systemFolder)) SetCurrentFolder(systemFolder);
    }
    RemoveFolder(work.path);
}

}  // namespace

bool DeleteEvenIfReadOnly(const char* name) {
    if (DeleteNamedFile(name)) return true;
    // The main program may have made the file read-only, which no delete gets past; once that
    // is cleared nothing is left to wait for.
    return ClearReadOnly(name) && DeleteNamedFile(name);
}

void DeleteExtractedFile(const char* name) {
    if (!FileIsPresent(name)) return;
    for (int attempt = 0; attempt < kHeldFileAttempts; ++attempt) {
        if (DeleteEvenIfReadOnly(name)) return;
        // A process that the main program left behind may still be letting go of the file.
        Pause(kHeldFilePause);
    }
}

void CleanUpAfterRun(const WorkFolder& work, const CString& languageName, ProcessHandles& mainProgram) {
    for (const PackagedFile& file : kPackagedFiles) DeleteExtractedFile(NameOf(file, languageName));
    mainProgram.process.reset();
    mainProgram.thread.reset();
    LeaveAndRemoveWorkFolder(work);
}

void CleanUpAfterFailedExtraction(const WorkFolder& work, const ExtractedFiles& files) {
    for (int i = 0; i < kPackagedFileCount; ++i) {
        if (files.created[i]) DeleteExtractedFile(NameOf(kPackagedFiles[i], files.languageName));
    }
    LeaveAndRemoveWorkFolder(work);
}
