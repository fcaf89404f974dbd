#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "afx_app.h"
#include "afx_file.h"
#include "entry_extraction.h"
#include "launcher_fixture.h"
#include "library_search.h"

namespace {

using scripted::Call;

// --- the presence rule of CFile, as every step sees it ---

const char kFolder[] = "C:\\Temp\\W";

struct PresenceCase {
    const char* label;
    std::string name;
    bool present;
};
void PrintTo(const PresenceCase& row, std::ostream* out) { *out << row.label; }

const PresenceCase kPresenceCases[] = {
    {"File", "ssleay32.dll", true},
    {"NamesMatchIgnoringCase", "SSLEAY32.DLL", true},
    {"Folder", "libeay32.dll", true},
    {"Absent", "Quorvane.exe", false},
    // Wildcards match as in any directory search.
    {"StarMatches", "*.dll", true},
    {"QuestionMarkMatches", "ssleay3?.dll", true},
    {"StarMatchingNothing", "*.exe", false},
    {"Empty", "", false},
    // Resolved against the current directory as the system resolves them.
    {"DotSegment", ".\\ssleay32.dll", true},
    {"DotDotSegment", "..\\W\\ssleay32.dll", true},
    {"DotDotIntoAnotherFolder", "..\\ssleay32.dll", false},
    {"ForwardSlashes", "C:/Temp/W/ssleay32.dll", true},
    {"DotDotAboveTheRoot", "..\\..\\..\\Temp\\W\\ssleay32.dll", true},
    {"NameOf260", std::string(260, 'n'), false},
};

class PresenceTest : public LauncherTest, public ::testing::WithParamInterface<PresenceCase> {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        Enter(kFolder);
        os.AddFile("ssleay32.dll", "any content");
        os.AddFolder(os.Resolve("libeay32.dll"));
    }
};

TEST_P(PresenceTest, FilesFoldersAndWildcardMatchesArePresent) {
    EXPECT_EQ(FileIsPresent(GetParam().name.c_str()), GetParam().present);
    // Within the limits the system is asked once, by the name as given.
    const bool withinLimits = !GetParam().name.empty() && GetParam().name.size() < 260;
    EXPECT_EQ(os.Count(Call::Search, GetParam().name), withinLimits ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Framework, PresenceTest, ::testing::ValuesIn(kPresenceCases), LabelName());

struct FullPathCase {
    const char* label;
    std::string folder;
    bool volumeAnswers;
    bool fits;
};
void PrintTo(const FullPathCase& row, std::ostream* out) { *out << row.label; }

// "<folder>\x.dll": 259 characters is the longest full path.
const FullPathCase kFullPathCases[] = {
    {"FullPath259", "C:\\" + std::string(250, 'd'), true, true},
    {"FullPath260", "C:\\" + std::string(251, 'd'), true, false},
    {"SilentVolume", "C:\\Temp", false, false},
    // A network path needs no volume information.
    {"NetworkPath", "\\\\server\\share", false, true},
};

class FullPathTest : public LauncherTest, public ::testing::WithParamInterface<FullPathCase> {};

TEST_P(FullPathTest, FromMaxPathOrOnASilentVolumeNothingIsPresentOrWritten) {
    const FullPathCase& row = GetParam();
    Enter(row.folder);
    os.AddFile("x.dll", "old");
    if (!row.volumeAnswers) os.silentVolumes.insert(os.Resolve("x.dll").substr(0, 3));
    CFile file;

    EXPECT_EQ(FileIsPresent("x.dll"), row.fits);
    EXPECT_EQ(file.Open("y.dll", CFile::modeCreate | CFile::modeWrite), row.fits);

    // Beyond the limits the system is not even asked to open the file.
    EXPECT_EQ(os.Count(Call::Open, "y.dll"), row.fits ? 1 : 0);
    if (row.fits) file.Close();
}

INSTANTIATE_TEST_SUITE_P(Framework, FullPathTest, ::testing::ValuesIn(kFullPathCases), LabelName());

// The volume that answered last is not asked again; one that gave no answer is.
struct VolumeCase {
    const char* label;
    std::vector<std::string> names;   // tested for presence in this order, all files that exist
    std::set<std::string> silent;     // roots whose volume gives no information
    std::vector<std::string> asked;   // the volumes asked, in order
    bool present;                     // what every test gives
};
void PrintTo(const VolumeCase& row, std::ostream* out) { *out << row.label; }

const VolumeCase kVolumeCases[] = {
    {"AnsweredOnceIsNotAskedAgain", {"C:\\Temp\\a.dll", "C:\\Temp\\b.dll"}, {}, {"C:\\"}, true},
    {"DriveLetterIgnoresCase", {"C:\\Temp\\a.dll", "c:\\Temp\\b.dll"}, {}, {"C:\\"}, true},
    // One answer is kept: a run works on one volume, the temporary folder's.
    {"AnotherVolumeTakesItsPlace", {"C:\\Temp\\a.dll", "D:\\Temp\\b.dll", "C:\\Temp\\b.dll"}, {},
     {"C:\\", "D:\\", "C:\\"}, true},
    // It may have come back by the next file.
    {"SilentIsAskedEachTime", {"C:\\Temp\\a.dll", "C:\\Temp\\b.dll"}, {"C:\\"}, {"C:\\", "C:\\"}, false},
    {"NetworkPathAsksNone", {"\\\\server\\share\\a.dll"}, {}, {}, true},
};

class VolumeTest : public LauncherTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(VolumeTest, IsAskedOnceItHasAnswered) {
    const VolumeCase& row = GetParam();
    os.silentVolumes = row.silent;
    for (const std::string& name : row.names) os.AddFile(name, "x");

    for (const std::string& name : row.names) EXPECT_EQ(FileIsPresent(name.c_str()), row.present) << name;

    std::vector<std::string> asked;
    for (const std::string& event : os.Events({Call::QueryVolume})) asked.push_back(event.substr(strlen("QueryVolume ")));
    EXPECT_EQ(asked, row.asked);
    // A name is looked for only on a volume that answers.
    EXPECT_EQ(os.Count(Call::Search), row.present ? static_cast<int>(row.names.size()) : 0);
}

INSTANTIATE_TEST_SUITE_P(Framework, VolumeTest, ::testing::ValuesIn(kVolumeCases), LabelName());

// --- the start-up and the message box ---

class StartUpTest : public LauncherTest {
protected:
    void TearDown() override {
        theLauncherApp.m_pszAppName = nullptr;
        LauncherTest::TearDown();
    }

    // The launcher's path as the system gives it (wide) and as the code page holds it.
    void PlaceAt(const std::wstring& wide, const std::string& ansi) {
        os.moduleWidePath = wide;
        os.modulePath = ansi;
        theLauncherApp.m_pszAppName = nullptr;
    }
};

struct StartPathCase {
    const char* label;
    std::wstring wide;
    std::string ansi;  // empty: the code page cannot hold it, not even as its short form
    bool runs;
    std::wstring caption;
};
void PrintTo(const StartPathCase& row, std::ostream* out) { *out << row.label; }

std::string AnsiOfLength(size_t length) {
    return "D:\\" + std::string(length - 3 - 4, 'p') + ".exe";
}
std::wstring WideOf(const std::string& ansi) {
    return std::wstring(ansi.begin(), ansi.end());
}

const StartPathCase kStartPathCases[] = {
    {"Path259Runs", WideOf(AnsiOfLength(259)), AnsiOfLength(259), true, std::wstring(259 - 7, L'p')},
    {"Path260IsSaid", WideOf(AnsiOfLength(260)), AnsiOfLength(260), false, std::wstring(260 - 7, L'p')},
    {"Path270IsSaid", WideOf(AnsiOfLength(270)), AnsiOfLength(270), false, std::wstring(270 - 7, L'p')},
    // A folder named outside the code page on a volume that makes no short names.
    {"NoAnsiFormIsSaid", L"E:\\\u0141ukasz\\QuorvanePortable.exe", "", false, L"QuorvanePortable"},
    {"NoPathAtAllIsSaid", L"", "", false, L""},
    // Only the short form can be held: the launcher runs from it, and the box still shows
    // the file's own name, not "QUOR~NKT".
    {"ShortFormRuns", L"C:\\Users\\\u0141ukasz\\Downloads\\QuorvanePortable.exe",
     "C:\\Users\\UKASZ~1\\DOWNLO~1\\QUOR~NKT.EXE", true, L"QuorvanePortable"},
    {"ShortFileNameRuns", L"C:\\\u0141auncher.exe", "C:\\_AUN~E5Z.EXE", true, L"\u0141auncher"},
};

class StartPathTest : public StartUpTest, public ::testing::WithParamInterface<StartPathCase> {};

TEST_P(StartPathTest, APathThatCannotBeHadWholeIsSaidAndNothingIsWritten) {
    const StartPathCase& row = GetParam();
    PlaceAt(row.wide, row.ansi);
    // The store lacks the first library, so a run that goes on shows the box too.
    payload.Remove(IDR_SSLEAY);

    EXPECT_EQ(AfxWinMain(nullptr), 0);

    ASSERT_EQ(os.boxes.size(), 1u);
    EXPECT_EQ(os.boxes[0].text, row.runs ? PINNED_MESSAGE_SSLEAY : PINNED_MESSAGE_START_FAILED);
    EXPECT_EQ(os.boxes[0].caption, row.caption);
    EXPECT_EQ(os.Count(Call::CreateFolder, "0f8fad5b-d9cb-469f-a165-70867728950e"), row.runs ? 1 : 0);
    EXPECT_TRUE(os.Events({Call::Open, Call::CreateProcess}).empty());
}

INSTANTIATE_TEST_SUITE_P(Framework, StartPathTest, ::testing::ValuesIn(kStartPathCases), LabelName());

struct CaptionCase {
    const char* label;
    std::wstring path;
    std::wstring caption;
};
void PrintTo(const CaptionCase& row, std::ostream* out) { *out << row.label; }

const CaptionCase kCaptionCases[] = {
    {"SeveralDots", L"D:\\My Tools\\Renamed Launcher.v2.exe", L"Renamed Launcher.v2"},
    // A dot in the folder is no extension of the file name.
    {"NoExtension", L"D:\\tools.d\\Start", L"Start"},
    {"NoBackslash", L"Start.exe", L"Start"},
    {"OutsideTheCodePage", L"D:\\\u4e57\\\u4e57\u542f\u52a8.exe", L"\u4e57\u542f\u52a8"},
};

class CaptionTest : public StartUpTest, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(CaptionTest, IsTheExactFileNameWithoutItsExtension) {
    PlaceAt(GetParam().path, "D:\\P\\START~1.EXE");
    AfxWinInit(theLauncherApp, nullptr);

    AfxMessageBox(PINNED_MESSAGE_SSLEAY, 0, 0);

    ASSERT_EQ(os.boxes.size(), 1u);
    EXPECT_EQ(os.boxes[0].caption, GetParam().caption);
}

INSTANTIATE_TEST_SUITE_P(Framework, CaptionTest, ::testing::ValuesIn(kCaptionCases), LabelName());

TEST_F(StartUpTest, MessageBoxHasAnOkButtonAndAnExclamationMark) {
    AfxWinInit(theLauncherApp, nullptr);

    AfxMessageBox(PINNED_MESSAGE_SSLEAY, 0, 0);
    // A style that names its own icon keeps it.
    AfxMessageBox("with a stop sign", 0x10, 0);

    ASSERT_EQ(os.boxes.size(), 2u);
    EXPECT_EQ(os.boxes[0].text, PINNED_MESSAGE_SSLEAY);
    EXPECT_EQ(os.boxes[0].type, 0x30u) << "an OK button and the exclamation mark";
    EXPECT_EQ(os.boxes[1].type, 0x10u);
}

TEST_F(StartUpTest, AGivenApplicationNameIsKept) {
    theLauncherApp.m_pszAppName = L"Given";

    AfxWinInit(theLauncherApp, nullptr);
    AfxMessageBox("text", 0, 0);

    ASSERT_EQ(os.boxes.size(), 1u);
    EXPECT_EQ(os.boxes[0].caption, L"Given");
}

// --- the library search, restricted before anything else ---

struct LibrarySearchCase {
    const char* label;
    bool lacksDefaultDllDirectories;
    std::vector<std::string> calls;  // every platform call, in order
};
void PrintTo(const LibrarySearchCase& row, std::ostream* out) { *out << row.label; }

const LibrarySearchCase kLibrarySearchCases[] = {
    {"SystemFolderAloneWhereTheSystemCan", false, {"SearchSystemFolderOnly"}},
    // Vista, Windows 7 without its update: the current directory leaves the search before
    // anything is loaded, then the theme library that the message box loads later is loaded
    // from the system folder.
    {"OlderSystemsLoadFromTheSystemFolderAtOnce", true,
     {"SearchSystemFolderOnly", "LeaveCurrentFolderOutOfSearch", "LoadSystemLibrary uxtheme.dll"}},
};

class LibrarySearchTest : public LauncherTest, public ::testing::WithParamInterface<LibrarySearchCase> {};

TEST_P(LibrarySearchTest, TakesTheWayTheSystemHas) {
    os.lacksDefaultDllDirectories = GetParam().lacksDefaultDllDirectories;

    RestrictLibrarySearch();

    EXPECT_EQ(os.Texts(), GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Framework, LibrarySearchTest, ::testing::ValuesIn(kLibrarySearchCases), LabelName());

}  // namespace
