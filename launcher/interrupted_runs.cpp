#include "interrupted_runs.h"

#include <string.h>

#include "file_check.h"
#include "file_system.h"
#include "language_name.h"
#include "packaged_files.h"
#include "payload_store.h"
#include "work_folder.h"

namespace {

// A run that has just made its folder may not have entered it yet.
const FileTime kMinimumAge = 60ULL * 10000000ULL;  // one minute in 100-ns ticks

// Bytes compared per read call.
const unsigned long kChunk = 64 * 1024;

class Sweep : public FolderVisitor {
public:
    Sweep(const CString& tempFolder, const CString& ownWorkFolder, const SweepBudget& budget)
        : m_tempFolder(tempFolder),
          // Its own name, or none: every name then follows it.
          m_start(ownWorkFolder.IsEmpty() ? ""
                                          : static_cast<const char*>(ownWorkFolder) + ownWorkFolder.GetLength() -
                                                kUuidTextLength),
          m_folders(budget.folders < kSweepFoldersPerRun ? budget.folders : kSweepFoldersPerRun),
          m_bytes(budget.bytes),
          m_now(CurrentFileTime()) {}

    // Keeps the candidate while it is among the first m_folders after the run's own name.
    void Visit(const FolderEntry& entry) override {
        if (!entry.folder || entry.reparsePoint || !IsWorkFolderName(entry.name)) return;
        // A time in the future (a clock set back) makes no folder old.
        if (entry.lastWrite > m_now || m_now - entry.lastWrite < kMinimumAge) return;
        if (strcmp(entry.name, m_start) == 0) return;  // the run's own folder
        int at = m_count;
        if (at < m_folders) {
            ++m_count;
        } else if (Precedes(entry.name, m_chosen[--at])) {
            // It takes the place of the last one.
        } else {
            return;
        }
        for (; at > 0 && Precedes(entry.name, m_chosen[at - 1]); --at) memcpy(m_chosen[at], m_chosen[at - 1], sizeof m_chosen[0]);
        memcpy(m_chosen[at], entry.name, sizeof m_chosen[0]);
    }

    // Finishes the chosen folders in their order, within the budget.
    void FinishChosen() {
        for (int i = 0; i < m_count && m_bytesRead < m_bytes; ++i) {
            const CString folder = m_tempFolder + m_chosen[i];
            if (Finish(folder)) RemoveFolder(folder);  // only when nothing else is in it
        }
    }

private:
    // True when `name` comes before `other` counting from the run's own name: those after it
    // first, then, wrapping round, those before it.
    bool Precedes(const char* name, const char* other) const {
        const bool wraps = strcmp(name, m_start) < 0;
        if (wraps != (strcmp(other, m_start) < 0)) return !wraps;
        return strcmp(name, other) < 0;
    }

    // Deletes the packaged files of an abandoned folder. False when the folder is in use or
    // another user's, or its main program stays.
    bool Finish(const CString& folder) {
        // Held until the files are gone, so that nobody enters the folder meanwhile.
        const UniqueFile hold = OpenFolderExclusively(folder);
        if (!hold.is_valid() || !OwnedByThisUser(folder)) return false;
        const CString prefix = folder + "\\";
        // Another build's main program, or one that still runs: nothing of its folder goes.
        if (!DeleteIfOurs(prefix + kMainProgramName, IDR_MAIN_PROGRAM)) return false;
        for (const PackagedFile& file : kPackagedFiles) {
            if (file.entry == IDR_MAIN_PROGRAM) continue;
            const CString name = NameOf(file, LanguageName());
            if (!name.IsEmpty()) DeleteIfOurs(prefix + name, file.entry);
        }
        return true;
    }

    // True when nothing of that name is left: there was none, or it held the bytes of `entry`
    // or a first part of them, and went.
    bool DeleteIfOurs(const CString& path, unsigned short entryId) {
        const UniqueFile file = OpenFileToCheck(path);
        if (!file.is_valid()) return !EntryExists(path);
        OpenFileFacts facts;
        StoreEntry entry = FindEntry(entryId);
        const bool ours = entry && ReadOpenFileFacts(file, facts) && !facts.reparsePoint &&
                          facts.size <= EntrySize(entry) && SameBytes(file, EntryBytes(entry), facts.size);
        ReleaseEntry(entry);
        return ours && DeleteOnClose(file, facts.readOnly);
    }

    // True when the whole of `file`, `size` bytes, reads as the first bytes at `expected`.
    bool SameBytes(const UniqueFile& file, const void* expected, unsigned long size) {
        const char* next = static_cast<const char*>(expected);
        if (!next) return size == 0;
        char buffer[kChunk];
        while (size) {
            const unsigned long count = size < kChunk ? size : kChunk;
            unsigned long read = 0;
            m_bytesRead += count;
            if (!ReadOnce(file, buffer, count, read) || read != count || memcmp(buffer, next, count) != 0) return false;
            next += count;
            size -= count;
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
    const char* const m_start;  // the run's own folder's name, or ""
    const int m_folders;
    const unsigned long m_bytes;
    const FileTime m_now;
    // The candidates to try, in order; names of work folders with their NUL.
    char m_chosen[kSweepFoldersPerRun][kUuidTextLength + 1];
    int m_count = 0;
    unsigned long m_bytesRead = 0;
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

void FinishInterruptedRuns(const WorkFolder& own, const SweepBudget& budget) {
    CString tempFolder = own.tempFolder;
    if (tempFolder.IsEmpty() && !GetTempFolderPath(tempFolder)) return;
    Sweep sweep(tempFolder, own.path, budget);
    ListFolder(tempFolder, sweep);
    sweep.FinishChosen();
}
