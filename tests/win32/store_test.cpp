#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "afx_app.h"
#include "entry_extraction.h"
#include "entry_sum.h"
#include "payload_paths.h"
#include "payload_store.h"
#include "scratch_folder.h"

namespace {

class StoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The launcher's start-up makes the executable the resource module; so does this.
        AfxSetResourceHandle(GetModuleHandleA(nullptr));
    }
};

TEST_F(StoreTest, EachEntryHoldsItsPayloadFileByteForByte) {
    struct Case {
        unsigned short id;
        const char* file;
    } cases[] = {
        {IDR_LANGUAGE_FILE, PAYLOAD_LANGUAGE_FILE_PATH},
        {IDR_LIBEAY, PAYLOAD_LIBEAY_PATH},
        {IDR_SSLEAY, PAYLOAD_SSLEAY_PATH},
        {IDR_MAIN_PROGRAM, PAYLOAD_MAIN_PROGRAM_PATH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        StoreEntry entry = FindEntry(c.id);
        ASSERT_TRUE(entry);
        // The explicit size keeps NUL bytes inside binary payloads.
        const std::string stored(static_cast<const char*>(EntryBytes(entry)), EntrySize(entry));
        ReleaseEntry(entry);
        EXPECT_EQ(stored, ScratchFolder::ReadFile(c.file));
        // Windows executables and DLLs begin with "MZ"; the language file is exempt from that
        // check.
        if (c.id != IDR_LANGUAGE_FILE) {
            EXPECT_EQ(stored.substr(0, 2), "MZ");
        }
    }
}

TEST_F(StoreTest, LanguageNameEntryIsTheNameAndOneNul) {
    StoreEntry entry = FindEntry(IDR_LANGUAGE_NAME);
    ASSERT_TRUE(entry);
    const std::string stored(static_cast<const char*>(EntryBytes(entry)), EntrySize(entry));
    ReleaseEntry(entry);
    // Adding the character '\0' lengthens the string by one, so a five-byte name must be stored as
    // six bytes.
    EXPECT_EQ(stored, std::string(PAYLOAD_LANGUAGE_NAME) + '\0');
    EXPECT_EQ(std::string(ReadLanguageName()), PAYLOAD_LANGUAGE_NAME);
}

// The sums that the build machine's tool recorded are the ones this platform's check computes.
TEST_F(StoreTest, TheSumsTableRecordsEachEntrysSum) {
    StoreEntry sums = FindEntry(IDR_ENTRY_SUMS);
    ASSERT_TRUE(sums);
    EXPECT_EQ(EntrySize(sums), 5u * 8);
    for (unsigned short id : {IDR_LANGUAGE_FILE, IDR_LIBEAY, IDR_SSLEAY, IDR_MAIN_PROGRAM, IDR_LANGUAGE_NAME}) {
        SCOPED_TRACE(id);
        StoreEntry entry = FindEntry(id);
        ASSERT_TRUE(entry);
        unsigned recorded = 0;
        EXPECT_TRUE(RecordedSum(sums, id, recorded));
        EXPECT_EQ(recorded, SumOf(EntryBytes(entry), EntrySize(entry)));
        ReleaseEntry(entry);
    }
    unsigned none = 0;
    EXPECT_FALSE(RecordedSum(sums, IDR_ENTRY_SUMS, none));
    ReleaseEntry(sums);
}

TEST_F(StoreTest, IdsOutsideTheTableFindNothing) {
    for (unsigned short id : {0, 1, 128, 133, 136, 65535}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(FindEntry(id));
    }
}

TEST_F(StoreTest, ExtractionWritesTheFourFilesAsStored) {
    // Must come before the extraction, whose output is read back by bare name from the current
    // directory. Being declared first, it is destroyed last, even when the assertion below ends
    // the test early.
    ScratchFolder scratch;
    ExtractedFiles files;
    ASSERT_TRUE(ExtractPackagedFiles(files));
    EXPECT_EQ(std::string(files.languageName), PAYLOAD_LANGUAGE_NAME);
    // The payload path is opened while the scratch folder is current, so a relative one would be
    // looked up there.
    EXPECT_EQ(ScratchFolder::ReadFile("ssleay32.dll"), ScratchFolder::ReadFile(PAYLOAD_SSLEAY_PATH));
    EXPECT_EQ(ScratchFolder::ReadFile("libeay32.dll"), ScratchFolder::ReadFile(PAYLOAD_LIBEAY_PATH));
    EXPECT_EQ(ScratchFolder::ReadFile("Quorvane.exe"), ScratchFolder::ReadFile(PAYLOAD_MAIN_PROGRAM_PATH));
    EXPECT_EQ(ScratchFolder::ReadFile(PAYLOAD_LANGUAGE_NAME), ScratchFolder::ReadFile(PAYLOAD_LANGUAGE_FILE_PATH));
}

}  // namespace
