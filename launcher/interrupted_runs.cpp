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

// How many candidates named before the run's own are kept to be tried after the listing; more
// are left to later runs, which start elsewhere.
const unsigned kKept = 16;

// Rights that let their holder add, rename or remove an entry of a folder, or take such
// rights: FILE_ADD_FILE, FILE_ADD_SUBDIRECTORY, FILE_DELETE_CHILD, DELETE, WRITE_DAC,
// WRITE_OWNER, GENERIC_ALL, GENERIC_WRITE.
const unsigned long kChangeRights = 0x2 | 0x4 | 0x40 | 0x10000 | 0x40000 | 0x80000 | 0x10000000 | 0x40000000;

// True when nobody but this user, SYSTEM and the Administrators may add, rename or remove an
// entry of `folder`: no other user can then swap a candidate, or a file in it, between its
// check and its delete. The owner may always change the DACL, so it must be one of those too.
bool OnlyOursToChange(const char* folder) {
    FolderSecurity security;
    // Without a DACL everyone may do everything.
    if (!ReadFolderSecurity(folder, security) || security.owner == Trustee::Other || security.nullDacl) return false;
    for (unsigned i = 0; i < security.count; ++i) {
        const AccessEntry& entry = security.entries[i];
        // A denying entry takes rights away: leaving it out never makes a folder look safer.
        if (entry.allows && !entry.inheritOnly && entry.who == Trustee::Other && (entry.rights & kChangeRights)) {
            return false;
        }
    }
    return true;
}

class Sweep : public FolderVisitor {
public:
    Sweep(const CString& tempFolder, const CString& ownWorkFolder, const SweepBudget& budget)
        : m_tempFolder(tempFolder),
          // Its own name, or none: every name then follows it.
          m_start(ownWorkFolder.IsEmpty() ? ""
                                          : static_cast<const char*>(ownWorkFolder) + ownWorkFolder.GetLength() -
                                                kUuidTextLength),
          m_budget(budget),
          m_now(CurrentFileTime()) {}

    // Tries a candidate named after the run's own folder at once and keeps one named before it
    // for later, so that each run, named by a new UUID, starts elsewhere with one listing. The
    // clock is looked at for every entry, so that a long listing ends at the budget too.
    bool Visit(const FolderEntry& entry) override {
        if (Spent()) return false;
        if (!entry.folder || entry.reparsePoint || !IsWorkFolderName(entry.name)) return true;
        // A time in the future (a clock set back) makes no folder old.
        if (entry.lastWrite > m_now || m_now - entry.lastWrite < kMinimumAge) return true;
        const int order = strcmp(entry.name, m_start);
        if (order > 0) Try(entry.name);
        // Equal: the run's own folder.
        if (order < 0 && m_keptCount < kKept) memcpy(m_kept[m_keptCount++], entry.name, sizeof m_kept[0]);
        return true;
    }

    // Tries the candidates kept from the listing while the budget allows.
    void TryKept() {
        for (unsigned i = 0; i < m_keptCount && !Spent(); ++i) Try(m_kept[i]);
    }

private:
    // True once no further folder may be started. A clock set back meanwhile ends the sweep too.
    bool Spent() const { return OutOfTime() || m_stayed >= m_budget.staying; }
    bool OutOfTime() const { return CurrentFileTime() - m_now >= m_budget.total; }

    void Try(const char* name) {
        const FileTime before = CurrentFileTime();
        const CString folder = m_tempFolder + name;
        m_tookAFile = m_outOfTime = false;
        // The folder goes only when nothing else is in it. One that gave nothing, or was left
        // for want of time, counts as staying; one that lost files to this run was worth its
        // time.
        const bool gone = Finish(folder) && RemoveFolder(folder);
        if (!gone && (!m_tookAFile || m_outOfTime)) m_stayed += CurrentFileTime() - before;
    }

    // Deletes the packaged files of an abandoned folder. False when the folder is in use or
    // another user's, or its main program stays.
    bool Finish(const CString& folder) {
        // Held until the files are gone, so that nobody enters the folder meanwhile.
        const UniqueFile hold = OpenFolderExclusively(folder);
        if (!hold.is_valid() || !OwnedByThisUser(folder)) return false;
        const CString prefix = folder + "\\";
        // The main program first: when it stays (another build's, or one that still runs),
        // nothing of its folder goes.
        if (!DeleteIfOurs(prefix + kMainProgramName, IDR_MAIN_PROGRAM)) return false;
        for (const PackagedFile& file : kPackagedFiles) {
            if (file.entry == IDR_MAIN_PROGRAM) continue;
            const char* name = file.name ? file.name : LanguageName();
            if (*name) DeleteIfOurs(prefix + name, file.entry);
        }
        return true;
    }

    // True when nothing of that name is left: there was none, or it held the bytes of `entry`
    // or a first part of them, and went.
    bool DeleteIfOurs(const CString& path, unsigned short entryId) {
        bool absent = false;
        const UniqueFile file = OpenFileToCheck(path, absent);
        if (!file.is_valid()) return absent;
        OpenFileFacts facts;
        StoreEntry entry = FindEntry(entryId);
        const bool ours = entry && ReadOpenFileFacts(file, facts) && !facts.reparsePoint &&
                          facts.size <= EntrySize(entry) && SameBytes(file, EntryBytes(entry), facts.size);
        ReleaseEntry(entry);
        // A refused delete of a read-only file clears the attribute and tries again at once, as
        // the run's own clean-up does. The attribute is changed by name, which asks for no
        // access the handle's sharing refuses; the name is still the checked file's.
        const bool gone = ours && (DeleteOnClose(file) || (ClearReadOnly(path) && DeleteOnClose(file)));
        m_tookAFile |= gone;
        return gone;
    }

    // True when the whole of `file`, `size` bytes, reads as the first bytes at `expected`.
    bool SameBytes(const UniqueFile& file, const void* expected, unsigned long size) {
        const char* next = static_cast<const char*>(expected);
        if (!next) return size == 0;
        char buffer[kChunk];
        while (size) {
            if (m_outOfTime) return false;
            const unsigned long count = size < kChunk ? size : kChunk;
            unsigned long read = 0;
            if (!ReadOnce(file, buffer, count, read) || read != count || memcmp(buffer, next, count) != 0) return false;
            next += count;
            size -= count;
            // A slow file costs no more than the budget: it stays, and so does what of its
            // folder is not yet read.
            m_outOfTime = size && OutOfTime();
        }
        return true;
    }

    // This build's language file name, read once and only when a language file is looked for;
    // empty when it is no plain file name.
    const char* LanguageName() {
        if (!m_languageNameRead) {
            m_languageName = ReadLanguageName();
            if (LanguageNameProblem(m_languageName)) m_languageName = CString();
            m_languageNameRead = true;
        }
        return m_languageName;
    }

    const CString& m_tempFolder;
    const char* const m_start;  // the run's own folder's name, or ""
    const SweepBudget& m_budget;
    const FileTime m_now;
    FileTime m_stayed = 0;     // what the folders that stayed, and gave nothing, have taken
    bool m_tookAFile = false;  // a file of the folder being finished went
    bool m_outOfTime = false;  // a file of the folder being finished was left unread for want of time
    char m_kept[kKept][kUuidTextLength + 1];
    unsigned m_keptCount = 0;
    CString m_languageName;
    bool m_languageNameRead = false;
};

}  // namespace

void FinishInterruptedRuns(const WorkFolder& own, const SweepBudget& budget) {
    CString tempFolder = own.tempFolder;
    if (tempFolder.IsEmpty() && !GetTempFolderPath(tempFolder)) return;
    Sweep sweep(tempFolder, own.path, budget);
    // Read once, before any folder: where others may change entries, no sweep at all.
    if (!OnlyOursToChange(tempFolder)) return;
    ListFolder(tempFolder, kWorkFolderMask, sweep);
    sweep.TryKept();
}
