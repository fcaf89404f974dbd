#include <algorithm>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "executable_path.h"
#include "launcher_fixture.h"
#include "main_program_run.h"

namespace {

using scripted::Call;

struct CommandLineCase {
    std::string label;
    std::string launcher;  // the launcher's executable path
    std::string workFolder;
    std::string commandLine;
};
void PrintTo(const CommandLineCase& row, std::ostream* out) { *out << row.label; }

std::string Deep(const char* root, int levels) {
    std::string path = root;
    for (int i = 0; i < levels; ++i) path += "level" + std::to_string(i) + "\\";
    return path;
}

std::vector<CommandLineCase> CommandLineCases() {
    const std::string longWork = "C:\\" + std::string(150, 't') + "\\0f8fad5b-d9cb-469f-a165-70867728950e";
    const std::string deepLauncher = Deep("D:\\", 20);
    return {
        {"LauncherInFolder", "D:\\Portable\\Start.exe", "C:\\Temp\\W", "C:\\Temp\\W\\Quorvane.exe D:\\Portable\\"},
        {"LauncherAtDriveRoot", "D:\\Start.exe", "C:\\Temp\\W", "C:\\Temp\\W\\Quorvane.exe D:\\"},
        // No quotes around a folder with a blank: the main program takes the rest of the line.
        {"BlankInFolder", "D:\\My Tools\\Start.exe", "C:\\Temp\\W", "C:\\Temp\\W\\Quorvane.exe D:\\My Tools\\"},
        {"EmptyWorkFolder", "D:\\Portable\\Start.exe", "", "\\Quorvane.exe D:\\Portable\\"},
        {"LongerThan259", deepLauncher + "Start.exe", longWork, longWork + "\\Quorvane.exe " + deepLauncher},
    };
}

class CommandLineTest : public LauncherTest, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLineTest, StartsTheWorkFoldersMainProgramWithTheLauncherFolder) {
    const CommandLineCase& row = GetParam();
    PlaceLauncherAt(row.launcher);
    os.AddFile(os.Resolve(row.workFolder + "\\Quorvane.exe"), kMainProgramBytes);
    ProcessHandles mainProgram;

    EXPECT_EQ(RunMainProgram(row.workFolder.c_str(), mainProgram), RunOutcome::Ended);

    EXPECT_EQ(os.startedProgram, row.workFolder + "\\Quorvane.exe");
    EXPECT_EQ(os.startedCommandLine, row.commandLine);
    // The handles stay with the caller, who closes them after the clean-up's deletes.
    EXPECT_EQ(os.Events({Call::CreateProcess, Call::Wait, Call::CloseHandle}),
              (std::vector<std::string>{"CreateProcess " + os.startedProgram + " | " + row.commandLine, "Wait"}));
    EXPECT_EQ(mainProgram.process.get(), scripted::kProcessHandle);
    EXPECT_EQ(mainProgram.thread.get(), scripted::kThreadHandle);
}

INSTANTIATE_TEST_SUITE_P(MainProgram, CommandLineTest, ::testing::ValuesIn(CommandLineCases()),
                         [](const ::testing::TestParamInfo<CommandLineCase>& info) { return info.param.label; });

// A thread handle can never be put where the process's belongs, nor the other way round.
static_assert(!std::is_assignable<UniqueProcess&, UniqueThread&&>::value, "process and thread owners are distinct");
static_assert(!std::is_constructible<UniqueThread, UniqueProcess&&>::value, "process and thread owners are distinct");

class MainProgramRunTest : public LauncherTest {};

TEST_F(MainProgramRunTest, ProgramThatCannotStartIsNotWaitedFor) {
    os.AddFile("C:\\Temp\\V\\Quorvane.exe", "This file is no program.");
    os.noPrograms.insert("C:\\Temp\\V\\Quorvane.exe");
    for (const char* workFolder : {"C:\\Temp\\V", "C:\\Temp\\Absent"}) {
        SCOPED_TRACE(workFolder);
        ProcessHandles mainProgram;

        EXPECT_EQ(RunMainProgram(workFolder, mainProgram), RunOutcome::NotStarted);

        EXPECT_FALSE(mainProgram.process.is_valid());
        EXPECT_FALSE(mainProgram.thread.is_valid());
    }
    EXPECT_EQ(os.Count(Call::CreateProcess), 2) << "no second attempt: neither lets go of anything";
    EXPECT_EQ(os.Count(Call::Wait), 0);
    EXPECT_TRUE(os.Events({Call::CloseHandle}).empty());
}

// --- a program file that another process holds for a moment ---

struct StartRetryCase {
    const char* label;
    unsigned long long heldUntilMs;  // a scanner lets go of the file then; 0: nobody holds it
    bool program;                    // the file is a program the system starts
    const char* calls;  // S for a start, P for a pause of 500 ms, W for the wait, in order
    bool started;
};
void PrintTo(const StartRetryCase& row, std::ostream* out) { *out << row.label; }

const StartRetryCase kStartRetryCases[] = {
    {"StartsAtOnce", 0, true, "SW", true},
    // A scanner that opened the new file without sharing lets go of it soon.
    {"HeldOnceThenStarts", 500, true, "SPSW", true},
    {"HeldTwiceThenStarts", 1000, true, "SPSPSW", true},
    // Three attempts in all; no pause after the last, the user is told at once, though a
    // fourth would have started.
    {"HeldThroughThreeAttempts", 1500, true, "SPSPS", false},
    // Nothing else is worth waiting for.
    {"RefusedAtOnce", 0, false, "S", false},
    {"HeldThenRefused", 500, false, "SPS", false},
};

class StartRetryTest : public LauncherTest, public ::testing::WithParamInterface<StartRetryCase> {};

TEST_P(StartRetryTest, AFileInUseIsTriedAgainAfterAPause) {
    const StartRetryCase& row = GetParam();
    os.AddFile("C:\\Temp\\W\\Quorvane.exe", kMainProgramBytes);
    if (row.heldUntilMs) os.HoldElsewhere("C:\\Temp\\W\\Quorvane.exe", scripted::Sharing::Nothing, row.heldUntilMs);
    if (!row.program) os.noPrograms.insert("C:\\Temp\\W\\Quorvane.exe");
    ProcessHandles mainProgram;

    EXPECT_EQ(RunMainProgram("C:\\Temp\\W", mainProgram), row.started ? RunOutcome::Ended : RunOutcome::NotStarted);

    std::string calls;
    for (const std::string& event : os.Events({Call::CreateProcess, Call::Pause, Call::Wait})) {
        calls += event[0] == 'C' ? 'S' : event[0] == 'P' ? 'P' : 'W';
        if (event[0] == 'C') {
            // Every attempt starts the same program with the whole command line.
            EXPECT_EQ(event, "CreateProcess C:\\Temp\\W\\Quorvane.exe | C:\\Temp\\W\\Quorvane.exe D:\\Portable\\");
        }
    }
    EXPECT_EQ(calls, row.calls);
    EXPECT_EQ(os.Events({Call::Pause}), std::vector<std::string>(std::count(calls.begin(), calls.end(), 'P'), "Pause 500"));
    EXPECT_EQ(mainProgram.process.is_valid(), row.started);
}

INSTANTIATE_TEST_SUITE_P(MainProgram, StartRetryTest, ::testing::ValuesIn(kStartRetryCases), LabelName());

struct LauncherPathCase {
    const char* label;
    const char* path;
    std::set<unsigned char> leadBytes;
    const char* folder;
};
void PrintTo(const LauncherPathCase& row, std::ostream* out) { *out << row.label; }

const LauncherPathCase kLauncherPathCases[] = {
    {"Folder", "D:\\Portable\\Start.exe", {}, "D:\\Portable\\"},
    {"NoBackslashTakenWhole", "Start.exe", {}, "Start.exe"},
    {"Blanks", "D:\\My Tools\\Renamed Launcher.v2.exe", {}, "D:\\My Tools\\"},
    {"TrailByteBeforeRealBackslash", "C:\\A\x81\x5C" "B\\Start.exe", {0x81}, "C:\\A\x81\x5C" "B\\"},
    // The 0x5C closest to the file name is a trail byte, so the folder ends one level up.
    {"TrailByteIsLastBackslashLike", "C:\\dir\\x\x81\x5Cname.exe", {0x81}, "C:\\dir\\"},
    // The same bytes in a single-byte code page: 0x5C there is a backslash.
    {"SingleByteCodePage", "C:\\dir\\x\x81\x5Cname.exe", {}, "C:\\dir\\x\x81\x5C"},
};

class LauncherPathTest : public LauncherTest, public ::testing::WithParamInterface<LauncherPathCase> {};

TEST_P(LauncherPathTest, SplitsAtTheLastRealBackslash) {
    const LauncherPathCase& row = GetParam();
    os.leadBytes = row.leadBytes;
    PlaceLauncherAt(row.path);

    EXPECT_EQ(std::string(GetLauncherFolder()), row.folder);
    // Read once at start-up: asking for the parts reads nothing again.
    EXPECT_EQ(os.Count(Call::ReadModuleFileName), 0);
}

INSTANTIATE_TEST_SUITE_P(MainProgram, LauncherPathTest, ::testing::ValuesIn(kLauncherPathCases), LabelName());

}  // namespace
