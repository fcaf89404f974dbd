#include <stdio.h>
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
    {"InUseStays", [](scripted::State& os) { os.HoldElsewhere(kLeft, scripted::Sharing::ReadAndWrite); }, kAllFiles,
     true},
    // Its launcher was ended, but the main program runs on from another folder: its file
    // cannot go (access denied, not a sharing refusal), and nothing of its folder may.
    {"MainProgramStillRunsStays",
     [](scripted::State& os) { os.deleteFailures[kLeft + "\\Quorvane.exe"] = scripted::kNever; }, kAllFiles, true},
    {"FileOfTheMainProgramsStaysWithTheFolder",
     [](scripted::State& os) { os.AddFile(kLeft + "\\settings.dat", "saved"); }, {"settings.dat"}, true},
    // One attempt each, no pauses: a library another process holds open stays, the rest goes.
    {"HeldLibraryStays", [](scripted::State& os) { os.HoldElsewhere(kLeft + "\\libeay32.dll"); },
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
    for (const std::string& event : os.Events({Call::DeleteOnClose, Call::RemoveFolder})) {
        EXPECT_NE(event.find(kLeft), std::string::npos) << event;
    }
    // Every file goes through the handle its bytes were checked on, never by its name.
    EXPECT_EQ(os.Count(Call::DeleteFile), 0);
}

INSTANTIATE_TEST_SUITE_P(InterruptedRuns, SweepTest, ::testing::ValuesIn(kSweepCases), LabelName());

TEST_F(LeftFolderTest, TheMainProgramGoesFirstAndNothingIsTriedTwice) {
    os.deleteFailures[kLeft + "\\ssleay32.dll"] = scripted::kNever;

    FinishInterruptedRuns(TheWorkFolder());

    EXPECT_EQ(os.Events({Call::DeleteOnClose, Call::RemoveFolder}),
              (std::vector<std::string>{"DeleteOnClose " + kLeft + "\\Quorvane.exe",
                                        "DeleteOnClose " + kLeft + "\\ssleay32.dll",
                                        "DeleteOnClose " + kLeft + "\\libeay32.dll",
                                        "DeleteOnClose " + kLeft + "\\ChineseSimplified.ini",
                                        "RemoveFolder " + kLeft}));
    EXPECT_EQ(os.Count(Call::OpenFileToCheck), 4);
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
    os.AddFile(kLeft + "\\English.ini", kLanguageFileBytes);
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

// --- where a run sweeps: only in a temporary folder that no one else may change ---

// Rights as a DACL entry holds them.
const unsigned long kFullControl = 0x1f01ff;
const unsigned long kReadAndEnter = 0x1200a9;     // what Wine reads back for others of mode 0755
const unsigned long kEveryoneOfMode1777 = 0x1301ff;  // the same for mode 1777, 0777 or 0757
const unsigned long kAddFolderAndEnter = 0x4 | 0x20 | 0x100000;
const unsigned long kDeleteChildAndRead = 0x40 | kReadAndEnter;
const unsigned long kGenericAll = 0x10000000;
const unsigned long kGenericWrite = 0x40000000;
const unsigned long kWriteDac = 0x40000;

AccessEntry Allows(Trustee who, unsigned long rights) { return AccessEntry{rights, who, true, false}; }

struct TempSecurityCase {
    const char* label;
    void (*script)(scripted::State&, const std::string& temp);
    bool sweeps;
};
void PrintTo(const TempSecurityCase& row, std::ostream* out) { *out << row.label; }

void Give(scripted::State& os, const std::string& temp, Trustee owner, std::initializer_list<AccessEntry> entries) {
    os.securities[temp] = scripted::Security(owner, entries);
}

const TempSecurityCase kTempSecurityCases[] = {
    {"ThisUsersAlone",
     [](scripted::State& os, const std::string& t) { Give(os, t, Trustee::ThisUser, {Allows(Trustee::ThisUser, kFullControl)}); },
     true},
    // A user's own %TEMP% on Windows.
    {"WithSystemAndAdministrators",
     [](scripted::State& os, const std::string& t) {
         Give(os, t, Trustee::ThisUser,
              {Allows(Trustee::System, kFullControl), Allows(Trustee::Administrators, kFullControl),
               Allows(Trustee::ThisUser, kFullControl)});
     },
     true},
    {"OwnedBySystem",
     [](scripted::State& os, const std::string& t) { Give(os, t, Trustee::System, {Allows(Trustee::ThisUser, kFullControl)}); },
     true},
    {"OwnedByAdministrators",
     [](scripted::State& os, const std::string& t) {
         Give(os, t, Trustee::Administrators, {Allows(Trustee::ThisUser, kFullControl)});
     },
     true},
    // Under Wine, modes 0755 and 0775.
    {"EveryoneMayReadAndEnter",
     [](scripted::State& os, const std::string& t) {
         Give(os, t, Trustee::ThisUser,
              {Allows(Trustee::System, kFullControl), Allows(Trustee::ThisUser, kFullControl),
               Allows(Trustee::Other, kReadAndEnter)});
     },
     true},
    // CREATOR OWNER's entry applies to what is made in the folder, not to the folder.
    {"InheritOnlyEntryOfAnothers",
     [](scripted::State& os, const std::string& t) {
         Give(os, t, Trustee::ThisUser,
              {Allows(Trustee::ThisUser, kFullControl), AccessEntry{kGenericAll, Trustee::Other, true, true}});
     },
     true},
    {"OthersDeniedEverything",
     [](scripted::State& os, const std::string& t) {
         Give(os, t, Trustee::ThisUser,
              {AccessEntry{kFullControl, Trustee::Other, false, false}, Allows(Trustee::ThisUser, kFullControl)});
     },
     true},
    {"AnotherOwner",
     [](scripted::State& os, const std::string& t) { Give(os, t, Trustee::Other, {Allows(Trustee::ThisUser, kFullControl)}); },
     false},
    // Under Wine, modes 1777, 0777 and 0757.
    {"EveryoneMayAddFiles",
     [](scripted::State& os, const std::string& t) {
         Give(os, t, Trustee::ThisUser,
              {Allows(Trustee::System, kFullControl), Allows(Trustee::ThisUser, kFullControl),
               Allows(Trustee::Other, kEveryoneOfMode1777)});
     },
     false},
    // C:\Windows\Temp for a program run by a service.
    {"UsersMayAddFolders",
     [](scripted::State& os, const std::string& t) {
         Give(os, t, Trustee::System,
              {Allows(Trustee::System, kFullControl), Allows(Trustee::Administrators, kFullControl),
               Allows(Trustee::Other, kAddFolderAndEnter), AccessEntry{kGenericAll, Trustee::Other, true, true}});
     },
     false},
    {"AuthenticatedUsersMayDeleteChildren",
     [](scripted::State& os, const std::string& t) {
         Give(os, t, Trustee::ThisUser, {Allows(Trustee::ThisUser, kFullControl), Allows(Trustee::Other, kDeleteChildAndRead)});
     },
     false},
    {"OthersHaveGenericWrite",
     [](scripted::State& os, const std::string& t) {
         Give(os, t, Trustee::ThisUser, {Allows(Trustee::ThisUser, kFullControl), Allows(Trustee::Other, kGenericWrite)});
     },
     false},
    // They could give themselves the rest.
    {"OthersMayChangeTheDacl",
     [](scripted::State& os, const std::string& t) {
         Give(os, t, Trustee::ThisUser, {Allows(Trustee::ThisUser, kFullControl), Allows(Trustee::Other, kWriteDac)});
     },
     false},
    // No DACL: everyone may do everything.
    {"NullDacl",
     [](scripted::State& os, const std::string& t) {
         Give(os, t, Trustee::ThisUser, {});
         os.securities[t].nullDacl = true;
     },
     false},
    {"SecurityCannotBeRead", [](scripted::State& os, const std::string& t) { os.unreadableSecurity.insert(t); }, false},
};

class TempSecurityTest : public LeftFolderTest, public ::testing::WithParamInterface<TempSecurityCase> {};

TEST_P(TempSecurityTest, SweepsOnlyWhereNoOneElseMayChangeAnEntry) {
    GetParam().script(os, kTemp);

    FinishInterruptedRuns(TheWorkFolder());

    EXPECT_EQ(Holds(os, kLeft), GetParam().sweeps ? kGone : kAllFiles);
    // Read once, before anything else of the sweep; without a sweep nothing is even listed.
    const std::vector<std::string> seen = os.Events({Call::ReadFolderSecurity, Call::ListFolder});
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], "ReadFolderSecurity " + kTemp + "\\");
    EXPECT_EQ(os.Count(Call::ReadFolderSecurity), 1);
    EXPECT_EQ(os.Count(Call::ListFolder), GetParam().sweeps ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(InterruptedRuns, TempSecurityTest, ::testing::ValuesIn(kTempSecurityCases), LabelName());

TEST_F(LeftFolderTest, WithoutASweepTheRunsOwnCleanUpIsUnchanged) {
    Give(os, kTemp, Trustee::ThisUser, {Allows(Trustee::ThisUser, kFullControl), Allows(Trustee::Other, kEveryoneOfMode1777)});
    TakeExecutablePath();

    RunLaunchSequence();

    EXPECT_FALSE(os.IsFolder(kWorkFolder));
    EXPECT_EQ(Holds(os, kLeft), kAllFiles);
    EXPECT_TRUE(os.boxes.empty());
}

// --- what of a folder goes: only this build's bytes, checked and deleted on one handle ---

struct OwnBytesCase {
    const char* label;
    const char* name;                   // the file of kLeft the row changes
    void (*script)(scripted::State&, const std::string& path, const std::string& bytes);  // bytes: as packaged
    std::vector<std::string> holds;     // kLeft afterwards
};
void PrintTo(const OwnBytesCase& row, std::ostream* out) { *out << row.label; }

const OwnBytesCase kOwnBytesCases[] = {
    {"EqualGoes", "libeay32.dll", [](scripted::State&, const std::string&, const std::string&) {}, kGone},
    // A run cut short while it wrote the file.
    {"FirstPartGoes", "libeay32.dll",
     [](scripted::State& os, const std::string& path, const std::string& bytes) { os.AddFile(path, bytes.substr(0, 5)); },
     kGone},
    {"EmptyGoes", "libeay32.dll",
     [](scripted::State& os, const std::string& path, const std::string&) { os.AddFile(path, ""); }, kGone},
    {"LongerStays", "libeay32.dll",
     [](scripted::State& os, const std::string& path, const std::string& bytes) { os.AddFile(path, bytes + "!"); },
     {"libeay32.dll"}},
    {"OneByteDifferentStays", "libeay32.dll",
     [](scripted::State& os, const std::string& path, const std::string& bytes) {
         std::string changed = bytes;
         changed[changed.size() / 2] ^= 1;
         os.AddFile(path, changed);
     },
     {"libeay32.dll"}},
    // Another library's bytes under this name: the bytes are compared with the name's own entry.
    {"AnotherEntrysBytesStay", "libeay32.dll",
     [](scripted::State& os, const std::string& path, const std::string&) { os.AddFile(path, kSsleayBytes); },
     {"libeay32.dll"}},
    {"ReparsePointStays", "libeay32.dll",
     [](scripted::State& os, const std::string& path, const std::string&) { os.nodes.at(path).reparsePoint = true; },
     {"libeay32.dll"}},
    {"SharingRefusedStays", "libeay32.dll",
     [](scripted::State& os, const std::string& path, const std::string&) { os.HoldElsewhere(path); },
     {"libeay32.dll"}},
    {"AFolderOfThatNameStays", "libeay32.dll",
     [](scripted::State& os, const std::string& path, const std::string&) {
         os.nodes.erase(path);
         os.AddFolder(path);
     },
     {"libeay32.dll"}},
    {"LanguageFileOfOtherBytesStays", kLanguageName,
     [](scripted::State& os, const std::string& path, const std::string&) { os.AddFile(path, "[Info]\r\nmine"); },
     {kLanguageName}},
    // Another build's folder, or another program's: nothing of it goes.
    {"MainProgramOfOtherBytesLeavesTheFolderWhole", "Quorvane.exe",
     [](scripted::State& os, const std::string& path, const std::string&) { os.AddFile(path, "MZ another build"); },
     kAllFiles},
    {"MainProgramCutShortGoes", "Quorvane.exe",
     [](scripted::State& os, const std::string& path, const std::string& bytes) { os.AddFile(path, bytes.substr(0, 2)); },
     kGone},
    {"AnotherUsersFolderIsLeftWhole", "Quorvane.exe",
     [](scripted::State& os, const std::string& path, const std::string&) {
         os.nodes.at(scripted::ParentOf(path)).othersOwn = true;
     },
     kAllFiles},
};

class OwnBytesTest : public LeftFolderTest, public ::testing::WithParamInterface<OwnBytesCase> {};

TEST_P(OwnBytesTest, OnlyThisBuildsBytesOrAFirstPartOfThemGo) {
    const std::string path = kLeft + "\\" + GetParam().name;
    GetParam().script(os, path, os.Content(path));
    os.DateBack(kLeft, 2 * kHours);
    const std::string before = os.Content(path);

    FinishInterruptedRuns(TheWorkFolder());

    EXPECT_EQ(Holds(os, kLeft), GetParam().holds);
    // What stays keeps its bytes; nothing is deleted by name, nothing is left open.
    if (os.IsFolder(kLeft)) {
        EXPECT_EQ(os.Content(path), before);
    }
    EXPECT_EQ(os.Count(Call::DeleteFile), 0);
    EXPECT_TRUE(os.openFiles.empty());
    ExpectEveryFoundEntryReleasedOnce();
}

INSTANTIATE_TEST_SUITE_P(InterruptedRuns, OwnBytesTest, ::testing::ValuesIn(kOwnBytesCases), LabelName());

TEST_F(LeftFolderTest, TheBytesAreReadAndTheFileDeletedOnOneHandle) {
    FinishInterruptedRuns(TheWorkFolder());

    const std::string main = kLeft + "\\Quorvane.exe";
    EXPECT_EQ(os.Events({Call::OpenFileToCheck, Call::ReadFacts, Call::Read, Call::DeleteOnClose, Call::Close})
                  .at(0),
              "OpenFileToCheck " + main);
    const std::vector<std::string> ofTheMainProgram = {
        "OpenFileToCheck " + main, "ReadFacts " + main,
        "Read " + main + " " + std::to_string(strlen(kMainProgramBytes)), "DeleteOnClose " + main, "Close " + main};
    std::vector<std::string> seen = os.Events({Call::OpenFileToCheck, Call::ReadFacts, Call::Read, Call::DeleteOnClose, Call::Close});
    seen.resize(ofTheMainProgram.size());
    EXPECT_EQ(seen, ofTheMainProgram);
}

// --- how much one run takes on ---

// Never-go folders (a file of the main program's in each), named so that their order is plain.
std::string NeverGoFolder(int i) {
    char name[64];
    snprintf(name, sizeof name, "%08x-0000-4000-8000-000000000000", 0x10000000 * i);
    return kTemp + "\\" + name;
}

// Budgets in milliseconds on the fake clock, where each folder the sweep tries takes 10 ms.
SweepBudget Milliseconds(unsigned long long staying, unsigned long long total) {
    return SweepBudget{staying * kTicksPerMillisecond, total * kTicksPerMillisecond};
}

class BudgetTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        for (int i = 1; i <= 9; ++i) {
            os.AddFile(NeverGoFolder(i) + "\\log.txt", "the main program's");
            os.DateBack(NeverGoFolder(i), 2 * kHours);
        }
        os.msPerFolderOpen = 10;
    }
    // The folders a run from the work folder named `own` tries, in order.
    std::vector<std::string> Tried(const std::string& own, const SweepBudget& budget) {
        os.log.clear();
        const std::string path = own.empty() ? std::string() : kTemp + "\\" + own;
        FinishInterruptedRuns(WorkFolder{(kTemp + "\\").c_str(), path.c_str()}, budget);
        std::vector<std::string> tried;
        for (const std::string& event : os.Events({Call::OpenFolderExclusively})) tried.push_back(event.substr(event.size() - kUuidTextLength, 1));
        return tried;
    }
};

TEST_F(BudgetTest, ARunTriesTheFoldersAfterItsOwnNameInNameOrderWrappingRound) {
    // Three folders that stay take 30 ms.
    const SweepBudget three = Milliseconds(30, 1000);
    // By the first digit of each name.
    EXPECT_EQ(Tried("50000000-0000-4000-8000-000000000001", three), (std::vector<std::string>{"6", "7", "8"}));
    EXPECT_EQ(os.Count(Call::ListFolder), 1) << "one listing per run";
    EXPECT_EQ(Tried("80000000-0000-4000-8000-000000000001", three), (std::vector<std::string>{"9", "1", "2"}));
    EXPECT_EQ(Tried("ffffffff-ffff-4fff-bfff-ffffffffffff", three), (std::vector<std::string>{"1", "2", "3"}));
    // A run without a work folder of its own starts at the first name.
    EXPECT_EQ(Tried("", three), (std::vector<std::string>{"1", "2", "3"}));
    // All of them when the budget allows.
    EXPECT_EQ(Tried("30000000-0000-4000-8000-000000000000", Milliseconds(1000, 1000)),
              (std::vector<std::string>{"4", "5", "6", "7", "8", "9", "1", "2"}))
        << "the folder of the run's own name is its own clean-up's";
}

TEST_F(BudgetTest, AbandonedFoldersGoOverSeveralRuns) {
    for (int i = 1; i <= 9; ++i) os.nodes.erase(NeverGoFolder(i) + "\\log.txt");
    for (int i = 1; i <= 9; ++i) Leave(os, NeverGoFolder(i));
    const std::string own = "00000000-0000-4000-8000-000000000001";
    // Folders that go take nothing of the time for those that stay, only of the whole.
    const SweepBudget fourThatGo = Milliseconds(10, 40);

    EXPECT_EQ(Tried(own, fourThatGo), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(Tried(own, fourThatGo), (std::vector<std::string>{"5", "6", "7", "8"}));
    EXPECT_EQ(Tried(own, fourThatGo), (std::vector<std::string>{"9"}));
    for (int i = 1; i <= 9; ++i) EXPECT_FALSE(os.IsFolder(NeverGoFolder(i))) << i;
}

TEST_F(BudgetTest, FoldersThatStaySpendTheirOwnShareOfTheWhole) {
    for (int i = 1; i <= 3; ++i) {
        os.nodes.erase(NeverGoFolder(i) + "\\log.txt");
        Leave(os, NeverGoFolder(i));
    }

    // Three that go, then two that stay take the 20 ms for those; the whole would allow more.
    EXPECT_EQ(Tried("00000000-0000-4000-8000-000000000001", Milliseconds(20, 1000)),
              (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(os.IsFolder(NeverGoFolder(i))) << i;
    // A folder that is in use, or another user's, stays, and counts so too; one that stays but
    // lost this build's files to the run does not.
    Leave(os, NeverGoFolder(6));
    os.HoldElsewhere(NeverGoFolder(7), scripted::Sharing::ReadAndWrite);
    os.nodes.at(NeverGoFolder(8)).othersOwn = true;
    EXPECT_EQ(Tried("50000000-0000-4000-8000-000000000001", Milliseconds(20, 1000)),
              (std::vector<std::string>{"6", "7", "8"}));
    EXPECT_EQ(Holds(os, NeverGoFolder(6)), std::vector<std::string>{"log.txt"});
}

TEST_F(BudgetTest, ALongListingEndsAtTheBudget) {
    // Entries of the work folders' name form that are never candidates (files), listed before
    // the folders, each taking the listing 1 ms to give; and one entry of another form.
    for (int i = 0; i < 2000; ++i) {
        char name[64];
        snprintf(name, sizeof name, "%08x-0000-4000-8000-000000000000", i);
        os.AddFile(kTemp + "\\" + name, "not a folder");
    }
    os.AddFile(kTemp + "\\notes.txt", "another program's");
    os.msPerListedEntry = 1;

    EXPECT_EQ(Tried("", Milliseconds(1000, 800)), std::vector<std::string>{}) << "no folder is reached";
    EXPECT_EQ(os.elapsedMs, 800u) << "the listing ended at the budget";
    EXPECT_EQ(os.Events({Call::ListFolder}),
              std::vector<std::string>{"ListFolder " + kTemp + "\\????????" "-????" "-????" "-????" "-????????????"});
}

TEST_F(LauncherTest, CandidatesNamedBeforeTheRunsOwnAreKeptUpToSixteen) {
    std::vector<std::string> folders;
    for (int i = 1; i <= 20; ++i) {
        char name[64];
        snprintf(name, sizeof name, "%08x-0000-4000-8000-000000000000", 0x01000000 * i);
        folders.push_back(kTemp + "\\" + name);
        Leave(os, folders.back());
    }
    const std::string own = kTemp + "\\f0000000-0000-4000-8000-000000000000";

    FinishInterruptedRuns(WorkFolder{(kTemp + "\\").c_str(), own.c_str()});

    // The first sixteen the listing gave; the rest are left to later runs, which start elsewhere.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(os.IsFolder(folders[i]), i >= 16) << folders[i];
    EXPECT_EQ(os.Count(Call::ListFolder), 1);
}

TEST_F(LeftFolderTest, ASlowReadEndsTheFolderAndTheSweep) {
    // A main program of two reads, the first of which takes longer than the whole budget, in
    // the first folder the run tries; kLeft would go next.
    std::string main = kMainProgramBytes;
    main.resize(100 * 1024, 'x');
    payload.Set(IDR_MAIN_PROGRAM, main);
    Leave(os, kOtherLeft);
    os.AddFile(kOtherLeft + "\\Quorvane.exe", main);
    os.DateBack(kOtherLeft, 2 * kHours);
    os.msPerReadOf[kOtherLeft + "\\Quorvane.exe"] = 1000;

    FinishInterruptedRuns(TheWorkFolder());

    EXPECT_EQ(os.elapsedMs, 1000u) << "one read, then nothing more";
    EXPECT_EQ(Holds(os, kOtherLeft), kAllFiles);
    EXPECT_EQ(os.Count(Call::Read), 1);
    EXPECT_EQ(os.Count(Call::OpenFolderExclusively, kLeft), 0);
    EXPECT_EQ(Holds(os, kLeft), kAllFiles);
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
