#include <string>
#include <vector>

#include "launcher_fixture.h"
#include "work_folder.h"
#include "work_folder_faults.h"

namespace {

using scripted::Call;

class WorkFolderTest : public LauncherTest {};

TEST_F(WorkFolderTest, SuccessGivesTempPathPlusUuidAndEntersIt) {
    const WorkFolder work = MakeWorkFolder();

    const std::string path = static_cast<const char*>(work.path);
    EXPECT_EQ(path, kWorkFolder);
    EXPECT_EQ(std::string(work.tempFolder), os.tempPath);
    // The temporary path brings the separator; exactly the characters of the UUID follow.
    EXPECT_EQ(path.size(), os.tempPath.size() + kUuidTextLength);
    EXPECT_NE(path.back(), '\\');
    EXPECT_EQ(os.current, kWorkFolder);
    EXPECT_TRUE(os.IsFolder(kWorkFolder));
    EXPECT_TRUE(os.Below(kWorkFolder).empty());
    // Created by its bare name while the temporary folder is current.
    EXPECT_EQ(os.Events({Call::SetCurrentFolder, Call::CreateFolder}),
              (std::vector<std::string>{"SetCurrentFolder C:\\Users\\u\\Temp\\",
                                        "CreateFolder 0f8fad5b-d9cb-469f-a165-70867728950e",
                                        std::string("SetCurrentFolder ") + kWorkFolder}));
}

// The system takes a path of up to 260 characters: in a temporary folder of 224 ("C:\\" and
// 221) the work folder is made by its bare name, but its own full path has 261 characters and
// cannot be entered, so it goes again.
TEST_F(WorkFolderTest, AWorkFolderWhoseFullPathIsTooLongToEnterGoesAgain) {
    const std::string temp = "C:\\" + std::string(221, 't');
    os.AddFolder(temp);
    os.tempPath = temp + "\\";

    const WorkFolder work = MakeWorkFolder();

    EXPECT_TRUE(work.path.IsEmpty());
    EXPECT_EQ(std::string(work.tempFolder), os.tempPath);
    EXPECT_EQ(os.current, temp);
    EXPECT_TRUE(os.Below(temp).empty());
    EXPECT_EQ(os.Events({Call::SetCurrentFolder, Call::CreateFolder, Call::RemoveFolder}),
              (std::vector<std::string>{"SetCurrentFolder " + os.tempPath,
                                        "CreateFolder 0f8fad5b-d9cb-469f-a165-70867728950e",
                                        "SetCurrentFolder " + temp + "\\0f8fad5b-d9cb-469f-a165-70867728950e",
                                        "RemoveFolder 0f8fad5b-d9cb-469f-a165-70867728950e"}));
}

class WorkFolderFaultTest : public LauncherTest, public ::testing::WithParamInterface<WorkFolderFault> {};

TEST_P(WorkFolderFaultTest, GivesEmptyAndLeavesNoFolderBehind) {
    const WorkFolderFault& fault = GetParam();
    fault.script(os);
    const std::string start = os.current;
    const std::vector<std::string> before = os.Below(kTempFolder);

    const WorkFolder work = MakeWorkFolder();

    EXPECT_TRUE(work.path.IsEmpty());
    // The temporary folder is given whenever it was read, for the clean-up of earlier runs.
    EXPECT_EQ(std::string(work.tempFolder), fault.tempRead ? os.tempPath : "");
    EXPECT_EQ(os.current, fault.leftIn == LeftIn::Start ? start : std::string(kTempFolder));
    EXPECT_EQ(os.Below(kTempFolder), before);
    // Only the folder this run made is ever removed, by its own name.
    EXPECT_EQ(os.Events({Call::RemoveFolder}),
              fault.removesItsFolder ? std::vector<std::string>{"RemoveFolder 0f8fad5b-d9cb-469f-a165-70867728950e"}
                                     : std::vector<std::string>{});
    EXPECT_TRUE(Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Outcomes, WorkFolderFaultTest, ::testing::ValuesIn(kWorkFolderFaults), LabelName());

struct UniqueNameCase {
    const char* label;
    bool generationFails;
    bool textFails;
    bool expected;
    const char* name;
};
void PrintTo(const UniqueNameCase& row, std::ostream* out) { *out << row.label; }

const UniqueNameCase kUniqueNameCases[] = {
    {"Generated", false, false, true, "0f8fad5b-d9cb-469f-a165-70867728950e"},
    {"GenerationFails", true, false, false, "unchanged"},
    {"TextFails", false, true, false, "unchanged"},
};

class UniqueNameTest : public LauncherTest, public ::testing::WithParamInterface<UniqueNameCase> {};

TEST_P(UniqueNameTest, GivesTheUuidTextOrLeavesTheNameAlone) {
    const UniqueNameCase& row = GetParam();
    os.uuidGenerationFails = row.generationFails;
    os.uuidTextFails = row.textFails;
    CString name("unchanged");

    EXPECT_EQ(CreateUniqueName(name), row.expected);
    EXPECT_EQ(std::string(name), row.name);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, UniqueNameTest, ::testing::ValuesIn(kUniqueNameCases), LabelName());

}  // namespace
