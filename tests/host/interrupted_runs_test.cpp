#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interrupted_runs.h"
#include "launch_sequence.h"
#include "launcher_fixture.h"
#include "work_folder_faults.h"

namespace {

using scripted::Call;

const std::string kTemp = kTempFolder;
// The folder an earlier run left, and a name for a second one.
const std::string kLeft = kTemp + "\\7c9e6679-7425-40de-944b-e07fc1f90ae7";
const std::string kOtherLeft = kTemp + "\\16fd2706-8baf-433b-82eb-8c7fada847da";
const std::vector<std::string> kAllFiles = {"ChineseSimplified.ini", "Quorvane.exe", "libeay32.dll", "ssleay32.dll"};
const unsigned long long kHours = 3600;

// The names now in `folder`, sorted; "<gone>" when the folder itself is gone.
std::vector<std::string> Holds(const scripted::State& os, const std::string& folder) {
    if (!os.IsFolder(folder)) return {"<gone>"};
    std::vector<std::string> names;
    for (const std::string& path : os.Below(folder)) names.push_back(path.substr(folder.size() + 1));
    std::sort(names.begin(), names.end());
    return names;
}

// A folder that an interrupted run left with all its files, last written `age` seconds ago.
void Leave(scripted::State& os, const std::string& folder, unsigned long long age = 2 * kHours) {
    for (const ExpectedFile& file : kExpectedFiles) os.AddFile(folder + "\\" + file.name, file.bytes);
    os.DateBack(folder, age);
}

struct SweepCase {
    const char* label;
    void (*script)(scripted::State&);  // after the folder kLeft was left as an interrupted run leaves it
    std::vector<std::string> holds;    // kLeft afterwards
    bool opened;                       // asked for with no sharing: a candidate
};
void PrintTo(const SweepCase& row, std::ostream* out) { *out << row.label; }

const std::vector<std::string> kGone = {"<gone>"};

const SweepCase kSweepCases[] = {
    {"AbandonedFolderGoes", [](scripted::State&) {}, kGone, true},
    {"SixtySecondsOldGoes", [](scripted::State& os) { os.DateBack(kLeft, 60); }, kGone, true},
    // A run that has just made its folder may not have entered it yet.
    {"FiftyNineSecondsOldStays", [](scripted::State& os) { os.DateBack(kLeft, 59); }, kAllFiles, false},
    {"WrittenInTheFutureStays",
     [](scripted::State& os) { os.nodes.at(kLeft).lastWrite = os.Now() + scripted::kTicksPerSecond; }, kAllFiles,
     false},
    // A link or junction leads elsewhere: what it leads to is never touched.
    {"ReparsePointStays", [](scripted::State& os) { os.nodes.at(kLeft).reparsePoint = true; }, kAllFiles, false},
    // The current directory of a live process: its launcher or its main program still runs,
    // or a process the main program started. Another user's folder is refused alike.
    {"InUseStays", [](scripted::State& os) { os.heldFolders.insert(kLeft); }, kAllFiles, true},
    // Its launcher was ended, but the main program runs on from another folder: its file
    // cannot go, and nothing of its folder may.
    {"MainProgramStillRunsStays",
     [](scripted::State& os) { os.deleteFailures[kLeft + "\\Quorvane.exe"] = scripted::kNever; }, kAllFiles, true},
    {"FileOfTheMainProgramsStaysWithTheFolder",
     [](scripted::State& os) { os.AddFile(kLeft + "\\settings.dat", "saved"); }, {"settings.dat"}, true},
    // One attempt each, no pauses: a held library stays, the rest goes.
    {"HeldLibraryStays", [](scripted::State& os) { os.deleteFailures[kLeft + "\\libeay32.dll"] = 1; },
     {"libeay32.dll"}, true},
    {"ReadOnlyLibraryGoes", [](scripted::State& os) { os.nodes.at(kLeft + "\\ssleay32.dll").readOnly = true; }, kGone,
     true},
    // Interrupted before the main program was written.
    {"OnlyLibrariesGo",
     [](scripted::State& os) {
         os.nodes.erase(kLeft + "\\Quorvane.exe");
         os.nodes.erase(kLeft + "\\ChineseSimplified.ini");
         os.DateBack(kLeft, 2 * kHours);
     },
     kGone, true},
    // Left empty because a process the main program started held it as its current directory.
    {"EmptyFolderGoes",
     [](scripted::State& os) {
         for (const std::string& name : kAllFiles) os.nodes.erase(kLeft + "\\" + name);
         os.DateBack(kLeft, 2 * kHours);
     },
     kGone, true},
};

// A temporary folder holding kLeft, as an interrupted run left it.
class LeftFolderTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        Leave(os, kLeft);
    }
};

class SweepTest : public LeftFolderTest, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(SweepTest, FinishesOnlyFoldersThatNobodyUses) {
    GetParam().script(os);

    FinishInterruptedRuns(TheWorkFolder());

    EXPECT_EQ(Holds(os, kLeft), GetParam().holds);
    EXPECT_EQ(os.Count(Call::OpenFolderExclusively, kLeft), GetParam().opened ? 1 : 0);
    EXPECT_EQ(os.elapsedMs, 0u) << "no pauses";
    // Nothing is opened for writing, created or started, and nothing outside the folder goes.
    EXPECT_TRUE(os.Events({Call::Open, Call::CreateFolder, Call::CreateProcess, Call::MessageBox}).empty());
    for (const std::string& event : os.Events({Call::DeleteFile, Call::RemoveFolder})) {
        EXPECT_NE(event.find(kLeft), std::string::npos) << event;
    }
}

INSTANTIATE_TEST_SUITE_P(InterruptedRuns, SweepTest, ::testing::ValuesIn(kSweepCases), LabelName());

TEST_F(LeftFolderTest, TheMainProgramGoesFirstAndNothingIsTriedTwice) {
    os.deleteFailures[kLeft + "\\ssleay32.dll"] = scripted::kNever;

    FinishInterruptedRuns(TheWorkFolder());

    EXPECT_EQ(os.Events({Call::DeleteFile, Call::RemoveFolder}),
              (std::vector<std::string>{"DeleteFile " + kLeft + "\\Quorvane.exe",
                                        "DeleteFile " + kLeft + "\\ssleay32.dll",
                                        "DeleteFile " + kLeft + "\\libeay32.dll",
                                        "DeleteFile " + kLeft + "\\ChineseSimplified.ini",
                                        "RemoveFolder " + kLeft}));
    EXPECT_EQ(Holds(os, kLeft), std::vector<std::string>{"ssleay32.dll"});
}

// Only what the launcher itself names its work folders is a candidate.
struct NameCase {
    const char* label;
    const char* name;
    bool isWorkFolderName;
};
void PrintTo(const NameCase& row, std::ostream* out) { *out << row.label; }

const NameCase kNameCases[] = {
    {"LowerCaseUuid", "7c9e6679-7425-40de-944b-e07fc1f90ae7", true},
    {"AllDigits", "00000000-0000-0000-0000-000000000000", true},
    {"UpperCaseUuid", "7C9E6679-7425-40DE-944B-E07FC1F90AE7", false},
    {"OneUpperCaseLetter", "7c9e6679-7425-40de-944b-e07fc1f90aE7", false},
    {"InBraces", "{7c9e6679-7425-40de-944b-e07fc1f90ae7}", false},
    {"OneShort", "7c9e6679-7425-40de-944b-e07fc1f90ae", false},
    {"OneLong", "7c9e6679-7425-40de-944b-e07fc1f90ae70", false},
    {"WithExtension", "7c9e6679-7425-40de-944b-e07fc1f90ae7.tmp", false},
    {"HyphenMoved", "7c9e667-97425-40de-944b-e07fc1f90ae7", false},
    {"NoHyphens", "7c9e66797425x40dex944bxe07fc1f90ae7", false},
    {"NotHex", "7c9e6679-7425-40de-944b-e07fc1f90ag7", false},
    {"InstallerFolder", "nsA1B2.tmp", false},
    {"Empty", "", false},
};

class NameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameTest, IsExactlyTheTextFormOfAUuid) {
    EXPECT_EQ(IsWorkFolderName(GetParam().name), GetParam().isWorkFolderName);
}

INSTANTIATE_TEST_SUITE_P(InterruptedRuns, NameTest, ::testing::ValuesIn(kNameCases), LabelName());

TEST_F(LeftFolderTest, EntriesThatAreNoWorkFolderAreNeverTouched) {
    // Not kLeft's name in capitals: names compare without case, and that would be kLeft itself.
    const std::string upperCase = kTemp + "\\6BA7B810-9DAD-41D1-80B4-00C04FD430C8";
    const std::string installer = kTemp + "\\nsA1B2.tmp";
    const std::string file = kTemp + "\\16fd2706-8baf-433b-82eb-8c7fada847da";
    Leave(os, upperCase);
    Leave(os, installer);
    os.AddFile(file, "a file, not a folder");
    os.DateBack(file, 2 * kHours);
    // The run's own folder, should it still be there, is its own clean-up's business.
    Leave(os, kWorkFolder);

    FinishInterruptedRuns(TheWorkFolder());

    for (const std::string& folder : {upperCase, installer, std::string(kWorkFolder)}) {
        EXPECT_EQ(Holds(os, folder), kAllFiles) << folder;
    }
    EXPECT_EQ(os.Content(file), "a file, not a folder");
    EXPECT_EQ(os.Events({Call::OpenFolderExclusively}), std::vector<std::string>{"OpenFolderExclusively " + kLeft});
}

TEST_F(LeftFolderTest, EveryAbandonedFolderGoesInOneRun) {
    Leave(os, kOtherLeft);

    FinishInterruptedRuns(TheWorkFolder());

    EXPECT_EQ(Holds(os, kLeft), kGone);
    EXPECT_EQ(Holds(os, kOtherLeft), kGone);
    // The store is asked for the language name once.
    EXPECT_EQ(os.finds[IDR_LANGUAGE_NAME], 1);
}

TEST_F(LeftFolderTest, TheLanguageFileGoesByTheNameInTheStore) {
    os.AddFile(kLeft + "\\English.ini", "another build's language file");
    payload.Set(IDR_LANGUAGE_NAME, std::string("English.ini", sizeof "English.ini"));

    FinishInterruptedRuns(TheWorkFolder());

    EXPECT_EQ(Holds(os, kLeft), std::vector<std::string>{"ChineseSimplified.ini"});
}

TEST_F(LeftFolderTest, ALanguageNameThatIsNoPlainFileNameIsNeverUsed) {
    os.AddFile(kTemp + "\\evil.ini", "outside the folder");
    payload.Set(IDR_LANGUAGE_NAME, std::string("..\\evil.ini", sizeof "..\\evil.ini"));

    FinishInterruptedRuns(TheWorkFolder());

    EXPECT_EQ(os.Content(kTemp + "\\evil.ini"), "outside the folder");
    EXPECT_EQ(Holds(os, kLeft), std::vector<std::string>{"ChineseSimplified.ini"});
}

// A run that ended before it read the temporary folder (no UUID, a launcher path that could
// not be had) reads it now; one that cannot read it finishes nothing.
TEST_F(LeftFolderTest, TheTemporaryFolderIsReadWhenTheRunHadNone) {
    FinishInterruptedRuns(WorkFolder());

    EXPECT_EQ(Holds(os, kLeft), kGone);
    EXPECT_EQ(os.Count(Call::GetTempFolderPath), 1);
}

TEST_F(LeftFolderTest, NoTemporaryFolderNoSweep) {
    os.tempPathUnavailable = true;

    FinishInterruptedRuns(WorkFolder());

    EXPECT_EQ(Holds(os, kLeft), kAllFiles);
    EXPECT_TRUE(os.Events({Call::ListFolder, Call::OpenFolderExclusively}).empty());
}

// --- when a run sweeps: last, on every path ---

struct WhenCase {
    const char* label;
    void (*script)(scripted::State&);
    const char* lastOfTheRun;  // the event the sweep must follow
};
void PrintTo(const WhenCase& row, std::ostream* out) { *out << row.label; }

const WhenCase kWhenCases[] = {
    {"AfterACompleteRun", [](scripted::State&) {}, "RemoveFolder "},
    {"AfterAFileCouldNotBeWritten", [](scripted::State& os) { os.createFails.insert("libeay32.dll"); },
     "RemoveFolder "},
    {"AfterAFailedStart", [](scripted::State& os) { os.noPrograms.insert(std::string(kWorkFolder) + "\\Quorvane.exe"); }, "RemoveFolder "},
    {"AfterNoWorkFolder", [](scripted::State& os) { os.createFolderFails = true; }, "MessageBox "},
    {"AfterAnUnusableLauncherPath", [](scripted::State& os) { os.modulePath.clear(); }, "MessageBox "},
};

class WhenTest : public LeftFolderTest, public ::testing::WithParamInterface<WhenCase> {};

TEST_P(WhenTest, TheSweepComesLastAndSaysNothing) {
    GetParam().script(os);
    TakeExecutablePath();
    const size_t messagesOfTheRun = os.boxes.size();

    RunLaunchSequence();

    EXPECT_EQ(Holds(os, kLeft), kGone);
    const std::vector<std::string> log = os.Texts();
    size_t lastOfTheRun = 0, firstOfTheSweep = log.size();
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].compare(0, strlen(GetParam().lastOfTheRun), GetParam().lastOfTheRun) == 0 &&
            log[i].find(kLeft) == std::string::npos) {
            lastOfTheRun = i;
        }
        if (log[i] == "OpenFolderExclusively " + kLeft && firstOfTheSweep == log.size()) firstOfTheSweep = i;
    }
    EXPECT_LT(lastOfTheRun, firstOfTheSweep);
    EXPECT_LE(os.boxes.size(), messagesOfTheRun + 1) << "the sweep shows nothing";
}

INSTANTIATE_TEST_SUITE_P(InterruptedRuns, WhenTest, ::testing::ValuesIn(kWhenCases), LabelName());

}  // namespace
