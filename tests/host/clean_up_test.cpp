#include <string>
#include <vector>

#include "clean_up.h"
#include "launch_sequence.h"
#include "launcher_fixture.h"
#include "work_folder_faults.h"

namespace {

using scripted::Call;


class CleanUpTest : public LauncherTest {
protected:
    // The state right after the main program ended: the four files in the entered work folder
    // and the handles of the program's start.
    void SetUp() override {
        LauncherTest::SetUp();
        Enter(kWorkFolder);
        for (const ExpectedFile& file : kExpectedFiles) os.AddFile(file.name, file.bytes);
        handles.process.reset(scripted::kProcessHandle);
        handles.thread.reset(scripted::kThreadHandle);
    }

    // Handles a case left open are fake ones; give them up before the machine goes away.
    void TearDown() override {
        handles.process.release();
        handles.thread.release();
        LauncherTest::TearDown();
    }

    void CleanUp() { CleanUpAfterRun(TheWorkFolder(), kLanguageName, handles); }

    ProcessHandles handles;
};

enum class There { Nothing, File, ReadOnlyFile, Folder };

struct DeleteCase {
    const char* label;
    There there;
    unsigned long long heldUntilMs;  // another process lets go of it then; 0: nobody holds it
    const char* calls;  // D for a DeleteFile, P for a pause of 500 ms, in order
    bool stays;
};
void PrintTo(const DeleteCase& row, std::ostream* out) { *out << row.label; }

const DeleteCase kDeleteCases[] = {
    {"DeletedAtFirstAttempt", There::File, 0, "D", false},
    {"DeletedAtSecondAttempt", There::File, 500, "DPD", false},
    {"DeletedAtThirdAttempt", There::File, 1000, "DPDPD", false},
    // Let go of just after the last attempt.
    {"HeldThroughThreeAttempts", There::File, 1501, "DPDPDP", true},
    {"NeverDeleted", There::File, scripted::kForever, "DPDPDP", true},
    {"NotPresent", There::Nothing, 0, "", false},
    // Present, but DeleteFile cannot remove a folder.
    {"FolderOfThatName", There::Folder, 0, "DPDPDP", true},
    // Made read-only by the main program: the refused delete clears that and tries again at
    // once, since nothing is left to wait for.
    {"ReadOnlyFile", There::ReadOnlyFile, 0, "DD", false},
    {"ReadOnlyFileAlsoHeld", There::ReadOnlyFile, scripted::kForever, "DDPDPDP", true},
};

class DeleteTest : public CleanUpTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteTest, TriesUpToThreeTimesPausingAfterEachFailure) {
    const DeleteCase& row = GetParam();
    if (row.there == There::File || row.there == There::ReadOnlyFile) {
        os.AddFile("x.dll", "bytes", row.there == There::ReadOnlyFile);
    }
    if (row.there == There::Folder) os.AddFolder(os.Resolve("x.dll"));
    if (row.heldUntilMs) os.HoldElsewhere("x.dll", scripted::Sharing::Nothing, row.heldUntilMs);

    DeleteExtractedFile("x.dll");

    std::vector<std::string> expected;
    unsigned pauses = 0;
    for (const char* call = row.calls; *call; ++call) {
        expected.push_back(*call == 'D' ? "DeleteFile x.dll" : "Pause 500");
        pauses += *call == 'P';
    }
    EXPECT_EQ(os.Events({Call::DeleteFile, Call::Pause}), expected);
    EXPECT_EQ(os.elapsedMs, 500u * pauses);
    EXPECT_EQ(os.nodes.count(os.Resolve("x.dll")) == 1, row.stays);
}

INSTANTIATE_TEST_SUITE_P(CleanUp, DeleteTest, ::testing::ValuesIn(kDeleteCases), LabelName());

TEST_F(CleanUpTest, DeletesThenClosesThenLeavesAndRemovesTheFolder) {
    CleanUp();

    EXPECT_EQ(os.Events({Call::DeleteFile, Call::Pause, Call::CloseHandle, Call::SetCurrentFolder, Call::RemoveFolder}),
              (std::vector<std::string>{"DeleteFile ssleay32.dll", "DeleteFile libeay32.dll",
                                        "DeleteFile Quorvane.exe", "DeleteFile ChineseSimplified.ini",
                                        "CloseHandle process", "CloseHandle thread",
                                        "SetCurrentFolder D:\\Portable\\",
                                        std::string("RemoveFolder ") + kWorkFolder}));
    EXPECT_FALSE(os.IsFolder(kWorkFolder));
    EXPECT_EQ(os.current, "D:\\Portable");
    EXPECT_EQ(os.elapsedMs, 0u);
    // Closed once: nothing is left for the owners' destructors.
    EXPECT_FALSE(handles.process.is_valid());
    EXPECT_FALSE(handles.thread.is_valid());
}

class StuckFileTest : public CleanUpTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(StuckFileTest, DoesNotStopTheRestOfTheCleanUp) {
    const ExpectedFile& stuck = kExpectedFiles[GetParam()];
    os.HoldElsewhere(stuck.name);

    CleanUp();

    for (const ExpectedFile& file : kExpectedFiles) {
        EXPECT_EQ(os.Count(Call::DeleteFile, file.name), &file == &stuck ? 3 : 1) << file.name;
        EXPECT_EQ(os.IsFile(std::string(kWorkFolder) + "\\" + file.name), &file == &stuck) << file.name;
    }
    EXPECT_EQ(os.elapsedMs, 1500u);
    EXPECT_EQ(os.Count(Call::CloseHandle, "process"), 1);
    EXPECT_EQ(os.Count(Call::CloseHandle, "thread"), 1);
    // The folder is still tried, and stays because the file is in it.
    EXPECT_EQ(os.log.back().Text(), std::string("RemoveFolder ") + kWorkFolder);
    EXPECT_TRUE(os.IsFolder(kWorkFolder));
    EXPECT_EQ(os.current, "D:\\Portable");
}

std::string StuckFileName(const ::testing::TestParamInfo<size_t>& info) {
    const char* const files[] = {"Ssleay", "Libeay", "MainProgram", "LanguageFile"};
    return files[info.param];
}

INSTANTIATE_TEST_SUITE_P(CleanUp, StuckFileTest, ::testing::Range<size_t>(0, 4), StuckFileName);

// --- leaving the work folder ---

struct LeaveCase {
    const char* label;
    std::vector<std::string> refused;  // folders that cannot be entered at the clean-up
    std::string current;               // afterwards
    bool removed;
};
void PrintTo(const LeaveCase& row, std::ostream* out) { *out << row.label; }

const LeaveCase kLeaveCases[] = {
    {"BackToTheLauncherFolder", {}, "D:\\Portable", true},
    // Its stick pulled, or the folder moved while the main program ran.
    {"LauncherFolderGone", {"D:\\Portable"}, kTempFolder, true},
    {"LauncherAndTemporaryFolderRefused", {"D:\\Portable", kTempFolder}, "C:\\Windows\\system32", true},
    // Nowhere else to go: the folder stays, and the run still ends.
    {"NothingElseCanBeEntered", {"D:\\Portable", kTempFolder, "C:\\Windows\\system32"}, kWorkFolder, false},
};

class LeaveTest : public CleanUpTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveTest, AnyExistingFolderWillDoSoThatTheWorkFolderGoes) {
    for (const std::string& folder : GetParam().refused) os.setCurrentFolderFails.insert(folder);

    CleanUp();

    EXPECT_EQ(os.current, GetParam().current);
    EXPECT_EQ(os.IsFolder(kWorkFolder), !GetParam().removed);
    EXPECT_EQ(os.log.back().Text(), std::string("RemoveFolder ") + kWorkFolder);
}

INSTANTIATE_TEST_SUITE_P(CleanUp, LeaveTest, ::testing::ValuesIn(kLeaveCases), LabelName());

// --- after a file could not be written ---

class FailedExtractionTest : public LauncherTest {};

TEST_F(FailedExtractionTest, FilesThatWereThereBeforeAreNeverDeleted) {
    Enter(kWorkFolder);
    os.AddFile("ssleay32.dll", "a library that was there before");
    os.AddFile("Quorvane.exe", "read-only, so it cannot be replaced", true);
    ExtractedFiles files;
    ASSERT_FALSE(ExtractPackagedFiles(files));

    CleanUpAfterFailedExtraction(TheWorkFolder(), files);

    // libeay32.dll was this run's; the other two were not, and they keep the folder.
    EXPECT_EQ(os.Events({Call::DeleteFile}), std::vector<std::string>{"DeleteFile libeay32.dll"});
    EXPECT_EQ(os.Content(std::string(kWorkFolder) + "\\ssleay32.dll"), "a library that was there before");
    EXPECT_EQ(os.Content(std::string(kWorkFolder) + "\\Quorvane.exe"), "read-only, so it cannot be replaced");
    EXPECT_TRUE(os.IsFolder(kWorkFolder));
    EXPECT_EQ(os.current, "D:\\Portable");
}

// --- what the main program did while the launcher waited ---

class WhileRunningTest : public LauncherTest {};

TEST_F(WhileRunningTest, FileTheProgramDeletedItselfCostsNoAttempt) {
    os.whileRunning = [](scripted::State& machine) {
        machine.nodes.erase(std::string(kWorkFolder) + "\\libeay32.dll");
    };

    RunLaunchSequence();

    EXPECT_EQ(os.Count(Call::DeleteFile, "libeay32.dll"), 0);
    EXPECT_EQ(os.Events({Call::DeleteFile}),
              (std::vector<std::string>{"DeleteFile ssleay32.dll", "DeleteFile Quorvane.exe",
                                        "DeleteFile ChineseSimplified.ini"}));
    EXPECT_EQ(os.elapsedMs, 0u);
    EXPECT_FALSE(os.IsFolder(kWorkFolder));
}

TEST_F(WhileRunningTest, FilesTheProgramAddedStayWithTheirFolder) {
    os.whileRunning = [](scripted::State& machine) {
        machine.AddFile(std::string(kWorkFolder) + "\\settings.dat", "saved");
        machine.AddFolder(std::string(kWorkFolder) + "\\logs");
    };

    RunLaunchSequence();

    EXPECT_EQ(os.Events({Call::DeleteFile}).size(), 4u);
    EXPECT_EQ(os.Events({Call::RemoveFolder}), std::vector<std::string>{std::string("RemoveFolder ") + kWorkFolder});
    EXPECT_EQ(os.Below(kWorkFolder), (std::vector<std::string>{std::string(kWorkFolder) + "\\logs",
                                                               std::string(kWorkFolder) + "\\settings.dat"}));
    EXPECT_EQ(os.Content(std::string(kWorkFolder) + "\\settings.dat"), "saved");
    EXPECT_EQ(os.current, "D:\\Portable");
}

}  // namespace
