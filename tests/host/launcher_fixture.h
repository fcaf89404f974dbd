#pragma once

// The fixture every launcher test starts from: a fresh scripted machine, and a store serving a
// known payload whose lookups and releases go into the machine's log.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "afx_app.h"
#include "afx_file.h"
#include "entry_sum.h"
#include "executable_path.h"
#include "launcher_app.h"
#include "payload_ids.h"
#include "payload_store_host.h"
#include "pinned_facts.h"
#include "scripted_platform.h"

// Contents that differ from each other and from the built-in table, so a file that got another
// entry's bytes shows.
const char kSsleayBytes[] = "MZ ssleay test bytes";
const char kLibeayBytes[] = "MZ libeay test bytes, longer";
const char kMainProgramBytes[] = "MZ main program test bytes";
const char kLanguageFileBytes[] = "[Info]\r\nLanguage=test\r\n";
const char kLanguageName[] = "ChineseSimplified.ini";

// The four packaged files in the order they are extracted.
struct ExpectedFile {
    const char* name;
    unsigned short id;
    const char* bytes;
    const char* message;
};
const ExpectedFile kExpectedFiles[] = {
    {"ssleay32.dll", IDR_SSLEAY, kSsleayBytes, PINNED_MESSAGE_SSLEAY},
    {"libeay32.dll", IDR_LIBEAY, kLibeayBytes, PINNED_MESSAGE_LIBEAY},
    {"Quorvane.exe", IDR_MAIN_PROGRAM, kMainProgramBytes, PINNED_MESSAGE_MAIN_PROGRAM},
    {kLanguageName, IDR_LANGUAGE_FILE, kLanguageFileBytes, PINNED_MESSAGE_LANGUAGE_FILE},
};

// The entry table the store serves, with the table of the entries' sums that a build records,
// computed from the bytes served; every change is served at once.
class Payload {
public:
    Payload() {
        Set(IDR_SSLEAY, kSsleayBytes);
        Set(IDR_LIBEAY, kLibeayBytes);
        Set(IDR_MAIN_PROGRAM, kMainProgramBytes);
        Set(IDR_LANGUAGE_FILE, kLanguageFileBytes);
        Set(IDR_LANGUAGE_NAME, std::string(kLanguageName, sizeof kLanguageName));  // with its NUL
    }

    void Serve(TableObserver* observer) {
        observer_ = observer;
        Install();
    }
    void Set(unsigned short id, const std::string& bytes) {
        std::string& kept = owned_[id];
        kept = bytes;
        entries_[id] = TableEntry{id, kept.data(), static_cast<unsigned long>(kept.size())};
        Install();
    }
    // Serves bytes the test owns, for entries whose neighbourhood in memory matters.
    void SetRaw(unsigned short id, const void* bytes, unsigned long size) {
        entries_[id] = TableEntry{id, bytes, size};
        Install();
    }
    void Remove(unsigned short id) {
        entries_.erase(id);
        Install();
    }
    // Changes the byte at `at` of entry `id` after its sum was recorded, as a damaged copy
    // would; a raw entry keeps its bytes and gets a recorded sum that they do not give.
    void Damage(unsigned short id, size_t at = 0) {
        const TableEntry& entry = entries_.at(id);
        recorded_[id] = SumOf(entry.bytes, entry.size);
        auto owned = owned_.find(id);
        if (owned != owned_.end() && owned->second.data() == entry.bytes) {
            owned->second[at] = static_cast<char>(owned->second[at] ^ 0x20);
        } else {
            recorded_[id] ^= 1;
        }
        Install();
    }
    // Serves no table of sums, as a store that lost it.
    void RemoveSums() {
        servesSums_ = false;
        Install();
    }

private:
    void Install() {
        if (!observer_) return;
        table_.clear();
        sums_.clear();
        for (const auto& entry : entries_) {
            table_.push_back(entry.second);
            auto recorded = recorded_.find(entry.first);
            const unsigned sum = recorded != recorded_.end() ? recorded->second
                                                             : SumOf(entry.second.bytes, entry.second.size);
            for (unsigned word : {static_cast<unsigned>(entry.first), sum}) {
                for (int i = 0; i < 4; ++i) sums_.push_back(static_cast<char>(word >> (8 * i)));
            }
        }
        if (servesSums_) {
            table_.push_back(TableEntry{IDR_ENTRY_SUMS, sums_.data(), static_cast<unsigned long>(sums_.size())});
        }
        UseEntryTable(table_.data(), table_.size(), observer_);
    }

    TableObserver* observer_ = nullptr;
    std::map<unsigned short, std::string> owned_;
    std::map<unsigned short, TableEntry> entries_;
    std::vector<TableEntry> table_;
    std::map<unsigned short, unsigned> recorded_;  // sums recorded before a Damage
    std::string sums_;
    bool servesSums_ = true;
};

// The volume that answered last, which the framework keeps for the process
// (platform/afx_file.cpp). The cases share one process: each starts with none.
extern char g_answeredVolume[4];

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        scripted::Attach(&os);
        payload.Serve(&os);
        g_answeredVolume[0] = '\0';
        // Messages reach the framework's DoMessageBox through the launcher's application object.
        ASSERT_EQ(AfxGetApp(), &theLauncherApp);
        PlaceLauncherAt(os.modulePath);
    }
    void TearDown() override {
        UseEntryTable(nullptr, 0);
        scripted::Attach(nullptr);
    }

    // Makes `path` an existing folder and the current directory, without a logged call.
    void Enter(const std::string& path) {
        os.AddFolder(path);
        os.current = os.Resolve(path);
    }

    // The launcher's executable lies at `path`, as the start-up reads it.
    void PlaceLauncherAt(const std::string& path) {
        os.modulePath = path;
        ASSERT_TRUE(TakeExecutablePath());
        os.log.clear();
    }

    std::vector<std::string> Messages() const { return os.Events({scripted::Call::MessageBox}); }

    // Every entry that was found was released exactly once.
    void ExpectEveryFoundEntryReleasedOnce() const {
        for (const auto& found : os.finds) {
            EXPECT_EQ(found.second, 1) << "entry " << found.first << " found more than once";
            auto released = os.releases.find(found.first);
            EXPECT_EQ(released == os.releases.end() ? 0 : released->second, found.second)
                << "entry " << found.first;
        }
        for (const auto& released : os.releases) {
            EXPECT_TRUE(os.finds.count(released.first)) << "entry " << released.first << " released unfound";
        }
    }

    scripted::State os;
    Payload payload;
};

// Names parameterised cases after their row's label.
struct LabelName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        return info.param.label;
    }
};
