// The product's constants against the facts pinned in tests/pinned.py: stored files and callers
// outside the launcher rely on them, so a change to the product's headers alone must fail here.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interrupted_runs.h"
#include "packaged_files.h"
#include "payload_ids.h"
#include "pinned_facts.h"
#include "work_folder.h"

namespace {

TEST(PinnedFacts, EntryNumbers) {
    EXPECT_EQ(IDR_LANGUAGE_FILE, PINNED_ENTRY_LANGUAGE_FILE);
    EXPECT_EQ(IDR_LIBEAY, PINNED_ENTRY_LIBEAY);
    EXPECT_EQ(IDR_SSLEAY, PINNED_ENTRY_SSLEAY);
    EXPECT_EQ(IDR_MAIN_PROGRAM, PINNED_ENTRY_MAIN_PROGRAM);
    EXPECT_EQ(IDR_LANGUAGE_NAME, PINNED_ENTRY_LANGUAGE_NAME);
    EXPECT_EQ(IDR_ENTRY_SUMS, PINNED_ENTRY_SUMS);
    EXPECT_EQ(IDI_LAUNCHER, PINNED_ICON_GROUP);
}

// Each packaged file: the entry it is written from and the message shown when it cannot be.
TEST(PinnedFacts, EachPackagedFilesEntryAndMessage) {
    struct Expected {
        const char* name;  // null for the language file
        int entry;
        const char* message;
    };
    const Expected expected[kPackagedFileCount] = {
        {"ssleay32.dll", PINNED_ENTRY_SSLEAY, PINNED_MESSAGE_SSLEAY},
        {"libeay32.dll", PINNED_ENTRY_LIBEAY, PINNED_MESSAGE_LIBEAY},
        {"Quorvane.exe", PINNED_ENTRY_MAIN_PROGRAM, PINNED_MESSAGE_MAIN_PROGRAM},
        {nullptr, PINNED_ENTRY_LANGUAGE_FILE, PINNED_MESSAGE_LANGUAGE_FILE},
    };
    for (int i = 0; i < kPackagedFileCount; ++i) {
        SCOPED_TRACE(i);
        const PackagedFile& file = kPackagedFiles[i];
        EXPECT_EQ(std::string(file.name ? file.name : "(language file)"),
                  expected[i].name ? expected[i].name : "(language file)");
        EXPECT_EQ(file.entry, expected[i].entry);
        EXPECT_STREQ(file.message, expected[i].message);
    }
    EXPECT_STREQ(kStartFailedMessage, PINNED_MESSAGE_START_FAILED);
    EXPECT_STREQ(kDamagedMessage, PINNED_MESSAGE_DAMAGED);
    // A run with no work folder says what the first file's failure says.
    EXPECT_STREQ(kNoWorkFolderMessage, PINNED_MESSAGE_SSLEAY);
}

// A name made from the form: every x a hexadecimal digit in turn.
std::string NameOfTheForm() {
    std::string name = PINNED_WORK_FOLDER_NAME_FORM;
    const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == 'x') name[i] = digits[i % 16];
    }
    return name;
}

TEST(PinnedFacts, WorkFolderNameForm) {
    const std::string form = PINNED_WORK_FOLDER_NAME_FORM;
    EXPECT_EQ(kUuidTextLength, static_cast<int>(form.size()));
    EXPECT_TRUE(IsWorkFolderName(NameOfTheForm().c_str()));
    // Every character is part of the form: a digit where the form has a hyphen, an upper-case
    // or non-hexadecimal letter where it has a digit, is no work folder's name.
    for (size_t i = 0; i < form.size(); ++i) {
        SCOPED_TRACE(i);
        const char* replacements = form[i] == 'x' ? "AFg-" : "0a";
        for (const char* r = replacements; *r; ++r) {
            std::string name = NameOfTheForm();
            name[i] = *r;
            EXPECT_FALSE(IsWorkFolderName(name.c_str())) << name;
        }
    }
    const std::string name = NameOfTheForm();
    EXPECT_FALSE(IsWorkFolderName(name.substr(1).c_str()));
    EXPECT_FALSE(IsWorkFolderName((name + "0").c_str()));
    EXPECT_FALSE(IsWorkFolderName(("{" + name + "}").c_str()));
}

}  // namespace
