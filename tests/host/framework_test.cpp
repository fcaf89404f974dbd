#include <string>
#include <vector>

#include "afx_app.h"
#include "afx_file.h"
#include "entry_extraction.h"
#include "launcher_fixture.h"

namespace {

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
    EXPECT_EQ(os.Count("Open y.dll"), row.fits ? 1 : 0);
    if (row.fits) file.Close();
}

INSTANTIATE_TEST_SUITE_P(Framework, FullPathTest, ::testing::ValuesIn(kFullPathCases), LabelName());

// --- the start-up and the message box ---

class StartUpTest : public LauncherTest {
protected:
    void TearDown() override {
        theLauncherApp.m_appName = CString();
        LauncherTest::TearDown();
    }
};

struct LauncherPathLengthCase {
    const char* label;
    size_t length;
    bool runs;
};
void PrintTo(const LauncherPathLengthCase& row, std::ostream* out) { *out << row.label; }

const LauncherPathLengthCase kLauncherPathLengthCases[] = {
    {"Path259Runs", 259, true},
    {"Path260EndsSilently", 260, false},
    {"NoPathEndsSilently", 0, false},
};

class LauncherPathLengthTest : public StartUpTest, public ::testing::WithParamInterface<LauncherPathLengthCase> {};

TEST_P(LauncherPathLengthTest, APathThatCannotBeHadWholeRunsNothing) {
    const LauncherPathLengthCase& row = GetParam();
    os.modulePath = row.length ? "D:\\" + std::string(row.length - 3 - 4, 'p') + ".exe" : "";
    theLauncherApp.m_appName = CString();

    EXPECT_EQ(AfxWinMain(nullptr), 0);

    EXPECT_EQ(os.Count("CreateFolder 0f8fad5b-d9cb-469f-a165-70867728950e"), row.runs ? 1 : 0);
    EXPECT_EQ(os.Events({"GetTempFolderPath", "MessageBox "}).empty(), !row.runs);
    if (row.runs) {
        EXPECT_EQ(std::string(theLauncherApp.m_appName), std::string(row.length - 3 - 4, 'p'));
    }
}

INSTANTIATE_TEST_SUITE_P(Framework, LauncherPathLengthTest, ::testing::ValuesIn(kLauncherPathLengthCases),
                         LabelName());

TEST_F(StartUpTest, MessageBoxHasTheExecutablesTitleAndAnExclamationMark) {
    os.modulePath = "D:\\My Tools\\Renamed Launcher.v2.exe";
    ASSERT_TRUE(AfxWinInit(theLauncherApp, nullptr));

    AfxMessageBox("Failed to extract ssleay32.dll", 0, 0);
    // A style that names its own icon keeps it.
    AfxMessageBox("with a stop sign", 0x10, 0);

    ASSERT_EQ(os.boxes.size(), 2u);
    EXPECT_EQ(os.boxes[0].text, "Failed to extract ssleay32.dll");
    EXPECT_EQ(os.boxes[0].caption, "Renamed Launcher.v2");
    EXPECT_EQ(os.boxes[0].type, 0x30u) << "an OK button and the exclamation mark";
    EXPECT_EQ(os.boxes[1].type, 0x10u);
}

TEST_F(StartUpTest, AGivenApplicationNameIsKept) {
    theLauncherApp.m_appName = "Given";
    os.modulePath = "D:\\Portable\\Start.exe";

    ASSERT_TRUE(AfxWinInit(theLauncherApp, nullptr));

    EXPECT_EQ(std::string(theLauncherApp.m_appName), "Given");
}

}  // namespace
