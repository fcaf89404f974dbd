#include <string>
#include <vector>

#include "launch_sequence.h"
#include "launcher_app.h"
#include "launcher_fixture.h"
#include "work_folder_faults.h"

namespace {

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
        for (const ExpectedFile& file : kPackagedFiles) {
            if (machine.Content(kWork + "\\" + file.name) == file.bytes) seenByProgram.push_back(file.name);
        }
    };

    EXPECT_FALSE(theLauncherApp.InitInstance());

    EXPECT_EQ(os.Events({"SetCurrentFolder ", "CreateFolder ", "Open ", "CreateProcess ", "Wait",
                         "DeleteFile ", "Pause ", "CloseHandle ", "RemoveFolder ", "MessageBox "}),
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
    {"StartFails", [](scripted::State& os) { os.processStartFails = true; }},
};

class InitInstanceTest : public LauncherTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(InitInstanceTest, GivesFalseOnEveryPath) {
    GetParam().script(os);

    EXPECT_FALSE(theLauncherApp.InitInstance());

    // The run happened: it began with the work folder.
    ASSERT_FALSE(os.log.empty());
    EXPECT_EQ(os.log.front(), "GenerateUuid");
}

INSTANTIATE_TEST_SUITE_P(Launch, InitInstanceTest, ::testing::ValuesIn(kRunCases), LabelName());

class NoWorkFolderTest : public LauncherTest, public ::testing::WithParamInterface<WorkFolderFault> {};

TEST_P(NoWorkFolderTest, EndsTheRunAtOnce) {
    GetParam().script(os);
    const std::vector<std::string> filesBefore = FilesOf(os);

    RunLaunchSequence();

    // Neither the start directory nor the temporary folder gets anything written or started.
    EXPECT_TRUE(os.Events({"Search ", "FindEntry ", "Open ", "CreateProcess ", "MessageBox ", "DeleteFile ",
                           "RemoveFolder "})
                    .empty());
    EXPECT_EQ(FilesOf(os), filesBefore);
}

INSTANTIATE_TEST_SUITE_P(Launch, NoWorkFolderTest, ::testing::ValuesIn(kWorkFolderFaults), LabelName());

struct NoCleanUpCase {
    const char* label;
    void (*script)(scripted::State&);
    std::vector<std::string> staying;  // names in the work folder afterwards
};
void PrintTo(const NoCleanUpCase& row, std::ostream* out) { *out << row.label; }

const NoCleanUpCase kNoCleanUpCases[] = {
    {"ExtractionFails", [](scripted::State& os) { os.createFails.insert("libeay32.dll"); }, {"ssleay32.dll"}},
    {"StartFails", [](scripted::State& os) { os.processStartFails = true; },
     {"ChineseSimplified.ini", "Quorvane.exe", "libeay32.dll", "ssleay32.dll"}},
};

class NoCleanUpTest : public LauncherTest, public ::testing::WithParamInterface<NoCleanUpCase> {};

TEST_P(NoCleanUpTest, LeavesTheWorkFolderAsItIs) {
    GetParam().script(os);

    RunLaunchSequence();

    EXPECT_TRUE(os.Events({"Wait", "DeleteFile ", "Pause ", "CloseHandle ", "RemoveFolder "}).empty());
    std::vector<std::string> staying;
    for (const std::string& name : GetParam().staying) staying.push_back(kWork + "\\" + name);
    EXPECT_EQ(os.Below(kWork), staying);
}

INSTANTIATE_TEST_SUITE_P(Launch, NoCleanUpTest, ::testing::ValuesIn(kNoCleanUpCases), LabelName());

}  // namespace
