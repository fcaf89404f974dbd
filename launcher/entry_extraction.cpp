#include "entry_extraction.h"

#include "afx_app.h"
#include "afx_file.h"

const char kSsleayName[] = "ssleay32.dll";
const char kLibeayName[] = "libeay32.dll";
const char kMainProgramName[] = "Quorvane.exe";

namespace {

// Writes entry `id` to `name` unless something of that name is present already.
bool ExtractUnlessPresent(unsigned short id, const char* name) {
    if (FileIsPresent(name)) return true;
    StoreEntry entry = FindEntry(id);
    return entry && ExtractEntry(entry, name);
}

bool Fail(const char* message) {
    AfxMessageBox(message, 0, 0);
    return false;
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
    if (!ExtractUnlessPresent(IDR_SSLEAY, kSsleayName)) return Fail("Failed to extract ssleay32.dll");
    if (!ExtractUnlessPresent(IDR_LIBEAY, kLibeayName)) return Fail("Failed to extract libeay32.dll");

    // The main program is always written afresh, so a stale or planted copy is never started.
    // A store without it cannot run, and says so like for any other entry.
    StoreEntry mainProgram = FindEntry(IDR_MAIN_PROGRAM);
    if (!mainProgram || !ExtractEntry(mainProgram, kMainProgramName)) {
        return Fail("Failed to extract Quorvane.exe");
    }

    CString name = ReadLanguageName();
    // The message names no language file whatever its name is.
    if (!ExtractUnlessPresent(IDR_LANGUAGE_FILE, name)) return Fail("Failed to extract language.ini");
    languageName = name;
    return true;
}
