#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "launch_sequence.h"
#include "launcher_app.h"
#include "launcher_fixture.h"
#include "work_folder_faults.h"

namespace {

using scripted::Call;

const std::string kWork = kWorkFolder;
const std::string kProgram = kWork + "\\Quorvane.exe";

std::vector<std::string> FilesOf(const scripted::State& os) {
    std::vector<std::string> files;
    for (const auto& node : os.nodes) {
        if (!node.second.folder) files.push_back(node.first);
    }
    return files;
}

class LaunchSequenceTest : public LauncherTest {};

TEST_F(LaunchSequenceTest, CompleteRunInOrder) {
    std::vector<std::string> seenByProgram;
    os.whileRunning = [&seenByProgram](scripted::State& machine) {
        for (const ExpectedFile& file : kExpectedFiles) {
            if (machine.Content(kWork + "\\" + file.name) == file.bytes) seenByProgram.push_back(file.name);
        }
    };

    EXPECT_FALSE(theLauncherApp.InitInstance());

    EXPECT_EQ(os.Events({Call::SetCurrentFolder, Call::CreateFolder, Call::Open, Call::CreateProcess, Call::Wait, Call::DeleteFile, Call::Pause, Call::CloseHandle, Call::RemoveFolder, Call::MessageBox}),
              (std::vector<std::string>{
                  "SetCurrentFolder C:\\Users\\u\\Temp\\",
                  "CreateFolder 0f8fad5b-d9cb-469f-a165-70867728950e",
                  "SetCurrentFolder " + kWork,
                  "Open ssleay32.dll",
                  "Open libeay32.dll",
                  "Open Quorvane.exe",
                  "Open ChineseSimplified.ini",
                  "CreateProcess " + kProgram + " | " + kProgram + " D:\\Portable\\",
                  "Wait",
                  "DeleteFile ssleay32.dll",
                  "DeleteFile libeay32.dll",
                  "DeleteFile Quorvane.exe",
                  "DeleteFile ChineseSimplified.ini",
                  "CloseHandle process",
                  "CloseHandle thread",
                  "SetCurrentFolder D:\\Portable\\",
                  "RemoveFolder " + kWork,
              }));
    EXPECT_EQ(seenByProgram.size(), 4u);
    EXPECT_EQ(os.startedInDirectory, kWork);
    EXPECT_EQ(os.current, "D:\\Portable");
    EXPECT_TRUE(os.Below(kTempFolder).empty());
    EXPECT_TRUE(FilesOf(os).empty());
    ExpectEveryFoundEntryReleasedOnce();
}

struct RunCase {
    const char* label;
    void (*script)(scripted::State&);
};
void PrintTo(const RunCase& row, std::ostream* out) { *out << row.label; }

const RunCase kRunCases[] = {
    {"CompleteRun", [](scripted::State&) {}},
    {"NoWorkFolder", [](scripted::State& os) { os.uuidGenerationFails = true; }},
    {"ExtractionFails", [](scripted::State& os) { os.createFails.insert("libeay32.dll"); }},
    {"StartFails", [](scripted::State& os) { os.noPrograms.insert(std::string(kWorkFolder) + "\\Quorvane.exe"); }},
};

class InitInstanceTest : public LauncherTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(InitInstanceTest, GivesFalseOnEveryPath) {
    GetParam().script(os);

    EXPECT_FALSE(theLauncherApp.InitInstance());

    // The run happened: it began with the work folder.
    ASSERT_FALSE(os.log.empty());
    EXPECT_EQ(os.log.front().Text(), "GenerateUuid");
}

INSTANTIATE_TEST_SUITE_P(Launch, InitInstanceTest, ::testing::ValuesIn(kRunCases), LabelName());

class NoWorkFolderTest : public LauncherTest, public ::testing::WithParamInterface<WorkFolderFault> {};

TEST_P(NoWorkFolderTest, SaysSoAsForTheFirstFileAndEnds) {
    GetParam().script(os);
    const std::vector<std::string> filesBefore = FilesOf(os);
    const std::vector<std::string> tempBefore = os.Below(kTempFolder);

    RunLaunchSequence();

    EXPECT_EQ(Messages(), std::vector<std::string>{std::string("MessageBox ") + PINNED_MESSAGE_SSLEAY});
    // Neither the start directory nor the temporary folder gets anything written or started,
    // and nothing is left: no folder.
    EXPECT_TRUE(os.Events({Call::Search, Call::FindEntry, Call::Open, Call::CreateProcess, Call::DeleteFile}).empty());
    EXPECT_EQ(FilesOf(os), filesBefore);
    // A folder of an earlier run is never touched.
    EXPECT_EQ(os.Below(kTempFolder), tempBefore);
}

INSTANTIATE_TEST_SUITE_P(Launch, NoWorkFolderTest, ::testing::ValuesIn(kWorkFolderFaults), LabelName());

struct FailedRunCase {
    const char* label;
    void (*script)(scripted::State&);
    const char* message;
    std::vector<std::string> deleted;  // in this order
};
void PrintTo(const FailedRunCase& row, std::ostream* out) { *out << row.label; }

const FailedRunCase kFailedRunCases[] = {
    {"FileCannotBeCreated", [](scripted::State& os) { os.createFails.insert("libeay32.dll"); },
     PINNED_MESSAGE_LIBEAY, {"ssleay32.dll"}},
    // The partly written file is this run's too.
    {"FileWrittenInPart", [](scripted::State& os) { os.shortWrites["Quorvane.exe"] = 4; },
     PINNED_MESSAGE_MAIN_PROGRAM, {"ssleay32.dll", "libeay32.dll", "Quorvane.exe"}},
    {"LanguageFileCannotBeClosed", [](scripted::State& os) { os.closeFails.insert("ChineseSimplified.ini"); },
     PINNED_MESSAGE_LANGUAGE_FILE, {"ssleay32.dll", "libeay32.dll", "Quorvane.exe", "ChineseSimplified.ini"}},
    {"MainProgramCannotStart", [](scripted::State& os) { os.noPrograms.insert(std::string(kWorkFolder) + "\\Quorvane.exe"); },
     PINNED_MESSAGE_START_FAILED, {"ssleay32.dll", "libeay32.dll", "Quorvane.exe", "ChineseSimplified.ini"}},
};

class FailedRunTest : public LauncherTest, public ::testing::WithParamInterface<FailedRunCase> {};

TEST_P(FailedRunTest, SaysSoThenLeavesNothing) {
    GetParam().script(os);

    RunLaunchSequence();

    EXPECT_EQ(Messages(), std::vector<std::string>{std::string("MessageBox ") + GetParam().message});
    std::vector<std::string> deleted;
    for (const std::string& name : GetParam().deleted) deleted.push_back("DeleteFile " + name);
    EXPECT_EQ(os.Events({Call::DeleteFile}), deleted);
    // The message comes first: the files are taken away once the user has closed it.
    const std::vector<std::string> texts = os.Texts();
    EXPECT_LT(std::find(texts.begin(), texts.end(), "MessageBox " + std::string(GetParam().message)),
              std::find(texts.begin(), texts.end(), deleted.front()));
    EXPECT_EQ(os.Count(Call::Wait), 0);
    EXPECT_FALSE(os.IsFolder(kWork));
    EXPECT_EQ(os.current, "D:\\Portable");
    EXPECT_TRUE(FilesOf(os).empty());
}

INSTANTIATE_TEST_SUITE_P(Launch, FailedRunTest, ::testing::ValuesIn(kFailedRunCases), LabelName());

// --- a store whose bytes are not the build's ---

struct DamagedCase {
    const char* label;
    void (*damage)(Payload&);
    std::vector<std::string> deleted;  // in this order: what the run wrote before it found out
};
void PrintTo(const DamagedCase& row, std::ostream* out) { *out << row.label; }

// More than 1 MiB, so that it is written in pieces and its sum known only after the last.
std::string LargeMainProgram() {
    std::string bytes(2 * 1024 * 1024 + 17, 'p');
    for (size_t i = 0; i < bytes.size(); i += 4093) bytes[i] = static_cast<char>(i);
    return bytes;
}

const DamagedCase kDamagedCases[] = {
    {"Ssleay", [](Payload& payload) { payload.Damage(IDR_SSLEAY, 3); }, {}},
    {"Libeay", [](Payload& payload) { payload.Damage(IDR_LIBEAY); }, {"ssleay32.dll"}},
    {"MainProgram", [](Payload& payload) { payload.Damage(IDR_MAIN_PROGRAM, 20); }, {"ssleay32.dll", "libeay32.dll"}},
    {"LanguageName", [](Payload& payload) { payload.Damage(IDR_LANGUAGE_NAME, 1); },
     {"ssleay32.dll", "libeay32.dll", "Quorvane.exe"}},
    {"LanguageFile", [](Payload& payload) { payload.Damage(IDR_LANGUAGE_FILE, 2); },
     {"ssleay32.dll", "libeay32.dll", "Quorvane.exe"}},
    // Found after its last piece: the whole file was written, and goes.
    {"LargeMainProgramInItsLastPiece",
     [](Payload& payload) {
         payload.Set(IDR_MAIN_PROGRAM, LargeMainProgram());
         payload.Damage(IDR_MAIN_PROGRAM, 2 * 1024 * 1024 + 16);
     },
     {"ssleay32.dll", "libeay32.dll", "Quorvane.exe"}},
    {"LargeMainProgramInItsFirstPiece",
     [](Payload& payload) {
         payload.Set(IDR_MAIN_PROGRAM, LargeMainProgram());
         payload.Damage(IDR_MAIN_PROGRAM, 0);
     },
     {"ssleay32.dll", "libeay32.dll", "Quorvane.exe"}},
    {"NoSums", [](Payload& payload) { payload.RemoveSums(); }, {}},
};

class DamagedStoreTest : public LauncherTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedStoreTest, StartsNothingSaysSoOnceAndLeavesNothing) {
    GetParam().damage(payload);

    RunLaunchSequence();

    EXPECT_EQ(Messages(), std::vector<std::string>{std::string("MessageBox ") + PINNED_MESSAGE_DAMAGED});
    EXPECT_EQ(os.Count(Call::CreateProcess), 0);
    // A damaged entry of up to 1 MiB is never written; the files before it go.
    std::vector<std::string> deleted;
    for (const std::string& name : GetParam().deleted) deleted.push_back("DeleteFile " + name);
    EXPECT_EQ(os.Events({Call::DeleteFile}), deleted);
    std::vector<std::string> opened;
    for (const std::string& text : os.Events({Call::Open, Call::CreateNew})) opened.push_back(text.substr(text.find(' ') + 1));
    EXPECT_EQ(opened, GetParam().deleted);
    EXPECT_FALSE(os.IsFolder(kWork));
    EXPECT_TRUE(FilesOf(os).empty());
    ExpectEveryFoundEntryReleasedOnce();
}

INSTANTIATE_TEST_SUITE_P(Launch, DamagedStoreTest, ::testing::ValuesIn(kDamagedCases), LabelName());

// --- how the main program ended ---

struct ExitStatusCase {
    const char* label;
    std::optional<unsigned long> status;  // none: the wait cannot read it
    bool said;                            // the start's failure, after the clean-up
};
void PrintTo(const ExitStatusCase& row, std::ostream* out) { *out << row.label; }

const ExitStatusCase kExitStatusCases[] = {
    // The loader's own failures: the program never ran.
    {"LibraryNotFound", 0xC0000135UL, true},
    {"OrdinalNotFound", 0xC0000138UL, true},
    {"EntryPointNotFound", 0xC0000139UL, true},
    {"BadImage", 0xC000007BUL, true},
    {"LibraryStartUpFailed", 0xC0000142UL, true},
    // The program's own business, its crash included.
    {"Success", 0UL, false},
    {"Failure", 1UL, false},
    {"AccessViolation", 0xC0000005UL, false},
    {"NeighbourOfTheLoadersStatuses", 0xC0000134UL, false},
    {"AllBitsSet", 0xFFFFFFFFUL, false},
    {"Unreadable", std::nullopt, false},
};

class ExitStatusTest : public LauncherTest, public ::testing::WithParamInterface<ExitStatusCase> {
protected:
    void TearDown() override {
        theLauncherApp.m_pszAppName = nullptr;
        LauncherTest::TearDown();
    }
};

TEST_P(ExitStatusTest, OnlyTheLoadersFailureIsSaidAndOnlyOnceAllIsCleanedUp) {
    const ExitStatusCase& row = GetParam();
    os.exitStatus = row.status;

    EXPECT_EQ(AfxWinMain(nullptr), 0);

    std::vector<std::string> expected = {
        "Wait",
        "DeleteFile ssleay32.dll",
        "DeleteFile libeay32.dll",
        "DeleteFile Quorvane.exe",
        "DeleteFile ChineseSimplified.ini",
        "CloseHandle process",
        "CloseHandle thread",
        "RemoveFolder " + kWork,
    };
    if (row.said) expected.push_back(std::string("MessageBox ") + PINNED_MESSAGE_START_FAILED);
    EXPECT_EQ(os.Events({Call::Wait, Call::DeleteFile, Call::CloseHandle, Call::RemoveFolder, Call::MessageBox}), expected);
    EXPECT_EQ(os.Count(Call::CreateProcess), 1) << "a program the loader ended is not started again";
    EXPECT_TRUE(os.Below(kTempFolder).empty());
    EXPECT_TRUE(FilesOf(os).empty());
    // The sweep of earlier runs still comes last: it shows nothing, and the user waits for none.
    const std::vector<std::string> ends = os.Events({Call::RemoveFolder, Call::MessageBox, Call::ListFolder});
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.back().rfind("ListFolder C:\\Users\\u\\Temp\\", 0), 0u) << ends.back();
}

INSTANTIATE_TEST_SUITE_P(Launch, ExitStatusTest, ::testing::ValuesIn(kExitStatusCases), LabelName());

}  // namespace
