#include "entry_extraction.h"

#include "afx_app.h"
#include "afx_file.h"
#include "entry_sum.h"
#include "language_name.h"
#include "packaged_files.h"

namespace {

Extraction ExtractPackagedFile(StoreEntry& sums, const PackagedFile& file, const char* name, bool& created) {
    if (file.keptWhenPresent && FileIsPresent(name)) return Extraction::Written;
    // A store without the entry cannot give the file, and says so like for a failed write.
    StoreEntry entry = FindEntry(file.entry);
    if (!entry) return Extraction::Failed;
    unsigned sum = 0;
    if (!RecordedSum(sums, file.entry, sum)) {
        ReleaseEntry(entry);
        return Extraction::Damaged;
    }
    return ExtractEntry(entry, sum, name, created);
}

// Writes `size` bytes in pieces, adding each to `sum` just before it goes.
void WriteInPieces(CFile& file, const char* bytes, unsigned long size, EntrySum& sum) {
    for (unsigned long done = 0; done < size; done += kPieceSize) {
        const unsigned long count = size - done < kPieceSize ? size - done : kPieceSize;
        sum.Add(bytes + done, count);
        file.Write(bytes + done, count);
    }
}

}  // namespace

Extraction ExtractEntry(StoreEntry& entry, unsigned sum, const char* name, bool& created) {
    const unsigned long size = EntrySize(entry);
    const char* bytes = static_cast<const char*>(EntryBytes(entry));
    const bool large = size > kLargestSingleWrite;
    Extraction result = Extraction::Damaged;
    created = false;
    if (large || SumOf(bytes, size) == sum) {
        result = Extraction::Failed;
        unsigned flags = CFile::modeCreate | CFile::modeWrite;
        // Made as new, a large file is not truncated first (which costs ext4 a flush at the close).
        if (large) flags |= CFile::modeCreateNew;
        CFile file;
        created = file.Open(name, flags);
        if (created) {
            try {
                EntrySum taken;
                if (large) {
                    WriteInPieces(file, bytes, size, taken);
                } else {
                    file.Write(bytes, size);
                }
                result = !large || taken.Value() == sum ? Extraction::Written : Extraction::Damaged;
            } catch (const CFileException&) {
            }
            try {
                file.Close();
            } catch (const CFileException&) {
                if (result == Extraction::Written) result = Extraction::Failed;
            }
        }
    }
    ReleaseEntry(entry);
    return result;
}

bool ExtractPackagedFiles(ExtractedFiles& files) {
    files = ExtractedFiles();
    // Without the build's sums no entry can be trusted: nothing is written.
    StoreEntry sums = FindEntry(IDR_ENTRY_SUMS);
    Extraction result = sums ? Extraction::Written : Extraction::Damaged;
    const char* message = kDamagedMessage;
    {
        const EntryRelease release(sums);
        for (int i = 0; i < kPackagedFileCount && result == Extraction::Written; ++i) {
            const PackagedFile& file = kPackagedFiles[i];
            message = file.message;
            bool damaged = false;
            if (!file.name) files.languageName = ReadLanguageName(&sums, &damaged);
            if (damaged) {
                result = Extraction::Damaged;
            } else if (file.name || !LanguageNameProblem(files.languageName)) {
                result = ExtractPackagedFile(sums, file, NameOf(file, files.languageName), files.created[i]);
            } else {
                // A language name that is no plain file name is never tested, written or deleted.
                result = Extraction::Failed;
            }
        }
    }
    if (result == Extraction::Written) return true;
    AfxMessageBox(result == Extraction::Damaged ? kDamagedMessage : message, 0, 0);
    return false;
}
