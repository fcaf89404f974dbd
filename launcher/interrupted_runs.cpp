#include "interrupted_runs.h"

#include <string.h>

#include "clean_up.h"
#include "file_system.h"
#include "language_name.h"
#include "packaged_files.h"
#include "payload_store.h"
#include "work_folder.h"

namespace {

// A run that has just made its folder may not have entered it yet.
const FileTime kMinimumAge = 60ULL * 10000000ULL;  // one minute in 100-ns ticks

// The folder is held open, which refuses the directory search of the usual presence test.
bool DeleteIfPresent(const CString& path) {
    return !EntryExists(path) || DeleteEvenIfReadOnly(path);
}

class Sweep : public FolderVisitor {
public:
    Sweep(const CString& tempFolder, const CString& ownWorkFolder)
        : m_tempFolder(tempFolder), m_ownWorkFolder(ownWorkFolder), m_now(CurrentFileTime()) {}

    void Visit(const FolderEntry& entry) override {
        if (!entry.folder || entry.reparsePoint || !IsWorkFolderName(entry.name)) return;
        // A time in the future (a clock set back) makes no folder old.
        if (entry.lastWrite > m_now || m_now - entry.lastWrite < kMinimumAge) return;
        const CString folder = m_tempFolder + entry.name;
        if (folder == m_ownWorkFolder) return;
        if (Finish(folder)) RemoveFolder(folder);  // only when nothing else is in it
    }

private:
    // Deletes the packaged files of an abandoned folder. False when the folder is in use, or
    // its main program still runs.
    bool Finish(const CString& folder) {
        // Held until the files are gone, so that nobody enters the folder meanwhile.
        const UniqueFile hold = OpenFolderExclusively(folder);
        if (!hold.is_valid()) return false;
        const CString prefix = folder + "\\";
        if (!DeleteIfPresent(prefix + kMainProgramName)) return false;
        for (const PackagedFile& file : kPackagedFiles) {
            if (file.entry == IDR_MAIN_PROGRAM) continue;
            const CString name = NameOf(file, LanguageName());
            if (!name.IsEmpty()) DeleteIfPresent(prefix + name);
        }
        return true;
    }

    // This build's language file name, read once and only when a folder is finished; empty
    // when it is no plain file name.
    const CString& LanguageName() {
        if (!m_languageNameRead) {
            m_languageName = ReadLanguageName();
            if (LanguageNameProblem(m_languageName)) m_languageName = CString();
            m_languageNameRead = true;
        }
        return m_languageName;
    }

    const CString& m_tempFolder;
    const CString& m_ownWorkFolder;
    const FileTime m_now;
    CString m_languageName;
    bool m_languageNameRead = false;
};

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

bool IsWorkFolderName(const char* name) {
    if (strlen(name) != static_cast<size_t>(kUuidTextLength)) return false;
    for (int i = 0; i < kUuidTextLength; ++i) {
        const bool hyphenHere = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenHere ? name[i] != '-' : !IsHexDigit(name[i])) return false;
    }
    return true;
}

void FinishInterruptedRuns(const WorkFolder& own) {
    CString tempFolder = own.tempFolder;
    if (tempFolder.IsEmpty() && !GetTempFolderPath(tempFolder)) return;
    Sweep sweep(tempFolder, own.path);
    ListFolder(tempFolder, sweep);
}
