#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "entry_extraction.h"
#include "language_name.h"
#include "launch_sequence.h"
#include "launcher_fixture.h"
#include "path_limits.h"
#include "work_folder.h"
#include "work_folder_faults.h"

namespace {

using scripted::Call;

// The code pages a row runs in: 1252 (no lead bytes; superscript one, two and three are B9,
// B2, B3), 1251 (none of the three: B2 and B3 are Cyrillic letters), 949 (a double-byte code
// page whose superscripts take two bytes each).
enum class CodePage { k1252, k1251, k949 };

struct NameCase {
    const char* label;
    std::string name;
    CodePage codePage;
    const char* problem;  // null when the name is valid
};
void PrintTo(const NameCase& row, std::ostream* out) { *out << row.label; }

const char kCharacter[] = "holds a character that a file name cannot hold";
const char kEnding[] = "ends with a dot or a blank";
const char kDevice[] = "is a reserved device name";
const char kPackaged[] = "is the name of another packaged file";
const char kTooLong[] = "takes more than 219 bytes";
const CodePage k1252 = CodePage::k1252;
const CodePage kDbcs = CodePage::k949;

// The longest name any work folder can hold: C:\ + UUID + \ + name + NUL fills kMaxPath.
const size_t kLongest = kMaxPath - 1 - 3 - kUuidTextLength - 1;

const NameCase kNameCases[] = {
    {"Shipped", "ChineseSimplified.ini", k1252, nullptr},
    {"Blanks", "Chinese Simplified (GBK).ini", k1252, nullptr},
    {"SeveralDots", "lang.zh.cn.ini", k1252, nullptr},
    {"NoExtension", "language", k1252, nullptr},
    {"Latin1", "Fran\xe7" "ais.ini", k1252, nullptr},
    {"Longest", std::string(kLongest - 4, 'n') + ".ini", k1252, nullptr},
    {"LongestInDoubleByteCharacters", std::string(kLongest - 4, 'n') + "\xa9\xf6.a", kDbcs, nullptr},
    {"DeviceNameInsideAWord", "console.ini", k1252, nullptr},
    {"DeviceNameWithMore", "COM1x.ini", k1252, nullptr},
    {"DeviceNameWithTwoDigits", "LPT10.ini", k1252, nullptr},
    {"ConsoleNameWithMore", "CONOUT$2.ini", k1252, nullptr},
    {"TwoSuperscripts", "COM\xb9\xb9.ini", k1252, nullptr},
    // B2 is a Cyrillic letter in code page 1251, and a lead byte in 949.
    {"SuperscriptBytesInOtherCodePage", "COM\xb2.ini", CodePage::k1251, nullptr},
    {"SuperscriptLeadByteInDoubleByteCodePage", "COM\xb2\xa1.ini", kDbcs, nullptr},
    {"OtherPackagedNameInside", "Quorvane.exe.ini", k1252, nullptr},
    // In a double-byte code page a trail byte of a backslash's or bar's value is no separator.
    {"TrailByteLikeBackslash", "\x81\x5C.ini", kDbcs, nullptr},
    {"TrailByteLikeBar", "\x81\x7C.ini", kDbcs, nullptr},
    {"TrailByteLikeDotAtTheEnd", "a\x81.", kDbcs, nullptr},
    {"Empty", "", k1252, "is empty"},
    {"TooLong", std::string(kLongest - 3, 'n') + ".ini", k1252, kTooLong},
    {"TooLongInDoubleByteCharacters", std::string(kLongest - 3, 'n') + "\xa9\xf6.a", kDbcs, kTooLong},
    {"LongestAVolumeTakes", std::string(251, 'n') + ".ini", k1252, kTooLong},
    {"ParentBackslash", "..\\evil.ini", k1252, kCharacter},
    {"ParentSlash", "../x.ini", k1252, kCharacter},
    {"AbsolutePath", "Z:\\Users\\me\\notes.ini", k1252, kCharacter},
    {"SubFolder", "sub\\x.ini", k1252, kCharacter},
    {"Wildcard", "*.dll", k1252, kCharacter},
    {"QuestionMark", "lang?.ini", k1252, kCharacter},
    {"Quote", "a\"b.ini", k1252, kCharacter},
    {"Less", "a<b.ini", k1252, kCharacter},
    {"Greater", "a>b.ini", k1252, kCharacter},
    {"Bar", "a|b.ini", k1252, kCharacter},
    {"Colon", "a:stream", k1252, kCharacter},
    {"ControlCharacter", "a\tb.ini", k1252, kCharacter},
    {"BackslashInSingleByteCodePage", "\x81\x5C.ini", k1252, kCharacter},
    {"Dot", ".", k1252, "is . or .."},
    {"DotDot", "..", k1252, "is . or .."},
    {"EndsWithDot", "lang.ini.", k1252, kEnding},
    {"EndsWithBlank", "lang.ini ", k1252, kEnding},
    {"Con", "CON", k1252, kDevice},
    {"NulWithExtension", "NUL.ini", k1252, kDevice},
    {"Com1", "COM1.ini", k1252, kDevice},
    {"Com9LowerCase", "com9.txt", k1252, kDevice},
    {"Lpt1", "LPT1.ini", k1252, kDevice},
    {"Aux", "AUX.ini", k1252, kDevice},
    {"Prn", "PRN.ini", k1252, kDevice},
    {"DeviceWithBlanksBeforeTheDot", "con  .ini", k1252, kDevice},
    {"DeviceWithSeveralExtensions", "Lpt5.a.b", k1252, kDevice},
    {"Com0", "COM0.ini", k1252, kDevice},
    {"Lpt0", "lpt0", k1252, kDevice},
    {"ConsoleInput", "CONIN$", k1252, kDevice},
    {"ConsoleOutputWithExtension", "conout$.ini", k1252, kDevice},
    {"ComSuperscriptOne", "COM\xb9.ini", k1252, kDevice},
    {"ComSuperscriptTwo", "com\xb2", k1252, kDevice},
    {"LptSuperscriptThreeWithBlank", "LPT\xb3 .ini", k1252, kDevice},
    {"LptSuperscriptInDoubleByteCodePage", "LPT\xa9\xf6.ini", kDbcs, kDevice},
    {"MainProgram", "Quorvane.exe", k1252, kPackaged},
    {"LibraryInOtherCase", "LIBEAY32.DLL", k1252, kPackaged},
    {"OtherLibrary", "ssleay32.dll", k1252, kPackaged},
};

class LanguageNameRuleTest : public LauncherTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(LanguageNameRuleTest, NamesTheRuleABadNameBreaks) {
    const NameCase& row = GetParam();
    if (row.codePage == CodePage::k1251) os.superscriptDigits = {};
    if (row.codePage == CodePage::k949) {
        os.superscriptDigits = {"\xa9\xf6", "\xa9\xf7", "\xa9\xf8"};
        for (int byte = 0x81; byte <= 0xfe; ++byte) os.leadBytes.insert(static_cast<unsigned char>(byte));
    }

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
class EditedStoreTest : public LauncherTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(EditedStoreTest, BadLanguageNameFailsWithTheLanguageMessageAndTouchesNothing) {
    const std::string name = GetParam();
    payload.Set(IDR_LANGUAGE_NAME, name + '\0');
    const std::string usersFile = "C:\\Users\\u\\Temp\\evil.ini";
    os.AddFile(usersFile, "the user's own");

    RunLaunchSequence();

    EXPECT_EQ(Messages(), std::vector<std::string>{std::string("MessageBox ") + PINNED_MESSAGE_LANGUAGE_FILE});
    EXPECT_EQ(os.Count(Call::FindEntry, std::to_string(PINNED_ENTRY_LANGUAGE_FILE)), 0);
    EXPECT_EQ(os.Count(Call::Search, name), 0);
    EXPECT_EQ(os.Count(Call::Open, name), 0);
    EXPECT_EQ(os.Count(Call::DeleteFile, name), 0);
    EXPECT_EQ(os.Content(usersFile), "the user's own");
    EXPECT_TRUE(os.Events({Call::CreateProcess}).empty());
}

INSTANTIATE_TEST_SUITE_P(LanguageName, EditedStoreTest,
                         ::testing::Values("..\\evil.ini", "../evil.ini", "C:\\Users\\u\\Temp\\evil.ini", "*.ini",
                                           "NUL.ini", "CONOUT$", "COM\xb2.ini", "LIBEAY32.DLL", "",
                                           "n.ini" + std::string(215, 'n')));

}  // namespace
