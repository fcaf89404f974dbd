#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "entry_extraction.h"
#include "language_name.h"
#include "launch_sequence.h"
#include "launcher_fixture.h"
#include "work_folder_faults.h"

namespace {

using scripted::Call;

struct NameCase {
    const char* label;
    std::string name;
    std::set<unsigned char> leadBytes;
    const char* problem;  // null when the name is valid
};
void PrintTo(const NameCase& row, std::ostream* out) { *out << row.label; }

const char kCharacter[] = "holds a character that a file name cannot hold";
const char kEnding[] = "ends with a dot or a blank";
const char kDevice[] = "is a reserved device name";
const char kPackaged[] = "is the name of another packaged file";

const NameCase kNameCases[] = {
    {"Shipped", "ChineseSimplified.ini", {}, nullptr},
    {"Blanks", "Chinese Simplified (GBK).ini", {}, nullptr},
    {"SeveralDots", "lang.zh.cn.ini", {}, nullptr},
    {"NoExtension", "language", {}, nullptr},
    {"Latin1", "Fran\xe7" "ais.ini", {}, nullptr},
    {"Longest", std::string(251, 'n') + ".ini", {}, nullptr},
    {"DeviceNameInsideAWord", "console.ini", {}, nullptr},
    {"Com0IsNoDevice", "COM0.ini", {}, nullptr},
    {"OtherPackagedNameInside", "Quorvane.exe.ini", {}, nullptr},
    // In a double-byte code page a trail byte of a backslash's or bar's value is no separator.
    {"TrailByteLikeBackslash", "\x81\x5C.ini", {0x81}, nullptr},
    {"TrailByteLikeBar", "\x81\x7C.ini", {0x81}, nullptr},
    {"TrailByteLikeDotAtTheEnd", "a\x81.", {0x81}, nullptr},
    {"Empty", "", {}, "is empty"},
    {"TooLong", std::string(252, 'n') + ".ini", {}, "takes more than 255 bytes"},
    {"ParentBackslash", "..\\evil.ini", {}, kCharacter},
    {"ParentSlash", "../x.ini", {}, kCharacter},
    {"AbsolutePath", "Z:\\Users\\me\\notes.ini", {}, kCharacter},
    {"SubFolder", "sub\\x.ini", {}, kCharacter},
    {"Wildcard", "*.dll", {}, kCharacter},
    {"QuestionMark", "lang?.ini", {}, kCharacter},
    {"Quote", "a\"b.ini", {}, kCharacter},
    {"Less", "a<b.ini", {}, kCharacter},
    {"Greater", "a>b.ini", {}, kCharacter},
    {"Bar", "a|b.ini", {}, kCharacter},
    {"Colon", "a:stream", {}, kCharacter},
    {"ControlCharacter", "a\tb.ini", {}, kCharacter},
    {"BackslashInSingleByteCodePage", "\x81\x5C.ini", {}, kCharacter},
    {"Dot", ".", {}, "is . or .."},
    {"DotDot", "..", {}, "is . or .."},
    {"EndsWithDot", "lang.ini.", {}, kEnding},
    {"EndsWithBlank", "lang.ini ", {}, kEnding},
    {"Con", "CON", {}, kDevice},
    {"NulWithExtension", "NUL.ini", {}, kDevice},
    {"Com1", "COM1.ini", {}, kDevice},
    {"Com9LowerCase", "com9.txt", {}, kDevice},
    {"Lpt1", "LPT1.ini", {}, kDevice},
    {"Aux", "AUX.ini", {}, kDevice},
    {"Prn", "PRN.ini", {}, kDevice},
    {"DeviceWithBlanksBeforeTheDot", "con  .ini", {}, kDevice},
    {"DeviceWithSeveralExtensions", "Lpt5.a.b", {}, kDevice},
    {"MainProgram", "Quorvane.exe", {}, kPackaged},
    {"LibraryInOtherCase", "LIBEAY32.DLL", {}, kPackaged},
    {"OtherLibrary", "ssleay32.dll", {}, kPackaged},
};

class LanguageNameRuleTest : public LauncherTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(LanguageNameRuleTest, NamesTheRuleABadNameBreaks) {
    const NameCase& row = GetParam();
    os.leadBytes = row.leadBytes;

    const char* problem = LanguageNameProblem(row.name.c_str());

    if (row.problem) {
        ASSERT_NE(problem, nullptr);
        EXPECT_EQ(std::string(problem).compare(0, strlen(row.problem), row.problem), 0) << problem;
    } else {
        EXPECT_EQ(problem, nullptr) << problem;
    }
}

INSTANTIATE_TEST_SUITE_P(LanguageName, LanguageNameRuleTest, ::testing::ValuesIn(kNameCases), LabelName());

// A store edited after the build: a name that breaks the rule reaches nothing outside the work
// folder, and a file that lies where it points is neither taken as present nor deleted.
class EditedStoreTest : public LauncherTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EditedStoreTest, BadLanguageNameFailsWithTheLanguageMessageAndTouchesNothing) {
    const std::string name = GetParam();
    payload.Set(IDR_LANGUAGE_NAME, name + '\0');
    const std::string usersFile = "C:\\Users\\u\\Temp\\evil.ini";
    os.AddFile(usersFile, "the user's own");

    RunLaunchSequence();

    EXPECT_EQ(Messages(), std::vector<std::string>{"MessageBox Failed to extract language.ini"});
    EXPECT_EQ(os.Count(Call::FindEntry, "129"), 0);
    EXPECT_EQ(os.Count(Call::Search, name), 0);
    EXPECT_EQ(os.Count(Call::Open, name), 0);
    EXPECT_EQ(os.Count(Call::DeleteFile, name), 0);
    EXPECT_EQ(os.Content(usersFile), "the user's own");
    EXPECT_TRUE(os.Events({Call::CreateProcess}).empty());
}

INSTANTIATE_TEST_SUITE_P(LanguageName, EditedStoreTest,
                         ::testing::Values("..\\evil.ini", "../evil.ini", "C:\\Users\\u\\Temp\\evil.ini", "*.ini",
                                           "NUL.ini", "LIBEAY32.DLL", ""));

}  // namespace
