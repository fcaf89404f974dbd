#include "entry_extraction.h"

#include "afx_app.h"
#include "afx_file.h"
#include "language_name.h"
#include "packaged_files.h"

namespace {

bool ExtractPackagedFile(const PackagedFile& file, const char* name, bool& created) {
    if (file.keptWhenPresent && FileIsPresent(name)) return true;
    // A store without the entry cannot give the file, and says so like for a failed write.
    StoreEntry entry = FindEntry(file.entry);
    return entry && ExtractEntry(entry, name, created);
}

}  // namespace

bool FileIsPresent(const char* name) {
    CFileStatus status;
    return CFile::GetStatus(name, status);
}

bool ExtractEntry(StoreEntry& entry, const char* name, bool& created) {
    const unsigned long size = EntrySize(entry);
    const void* bytes = EntryBytes(entry);
    bool written = false;
    CFile file;
    created = file.Open(name, CFile::modeCreate | CFile::modeWrite);
    if (created) {
        try {
            file.Write(bytes, size);
            written = true;
        } catch (const CFileException&) {
        }
        try {
            file.Close();
        } catch (const CFileException&) {
            written = false;
        }
    }
    ReleaseEntry(entry);
    return written;
}

bool ExtractPackagedFiles(ExtractedFiles& files) {
    files = ExtractedFiles();
    for (int i = 0; i < kPackagedFileCount; ++i) {
        const PackagedFile& file = kPackagedFiles[i];
        if (!file.name) files.languageName = ReadLanguageName();
        // A language name that is no plain file name is never tested, written or deleted.
        const bool usable = file.name || !LanguageNameProblem(files.languageName);
        if (!usable || !ExtractPackagedFile(file, NameOf(file, files.languageName), files.created[i])) {
            AfxMessageBox(file.message, 0, 0);
            return false;
        }
    }
    return true;
}
