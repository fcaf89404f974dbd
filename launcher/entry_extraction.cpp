#include "entry_extraction.h"

#include "afx_app.h"
#include "afx_file.h"
#include "language_name.h"
#include "packaged_files.h"

namespace {

bool ExtractPackagedFile(const PackagedFile& file, const char* name) {
    if (file.keptWhenPresent && FileIsPresent(name)) return true;
    // A store without the entry cannot give the file, and says so like for a failed write.
    StoreEntry entry = FindEntry(file.entry);
    return entry && ExtractEntry(entry, name);
}

}  // namespace

bool FileIsPresent(const char* name) {
    CFileStatus status;
    return CFile::GetStatus(name, status);
}

bool ExtractEntry(StoreEntry& entry, const char* name) {
    const unsigned long size = EntrySize(entry);
    const void* bytes = EntryBytes(entry);
    bool written = false;
    CFile file;
    if (file.Open(name, CFile::modeCreate | CFile::modeWrite)) {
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

bool ExtractPackagedFiles(CString& languageName) {
    CString language;
    for (const PackagedFile& file : kPackagedFiles) {
        if (!file.name) language = ReadLanguageName();
        // A language name that is no plain file name is never tested, written or deleted.
        const bool usable = file.name || !LanguageNameProblem(language);
        if (!usable || !ExtractPackagedFile(file, NameOf(file, language))) {
            AfxMessageBox(file.message, 0, 0);
            return false;
        }
    }
    languageName = language;
    return true;
}
