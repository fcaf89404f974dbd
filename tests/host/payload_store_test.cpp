#include <string>

#include "launcher_fixture.h"
#include "payload_store.h"

namespace {

using scripted::Call;

const char kNormal[] = "ChineseSimplified.ini";  // served with its NUL
const char kNulInside[] = "a.ini\0junk";
// The byte right after the served size is no NUL: reading past the size would take it along.
const char kNoNul[] = {'a', 'b', 'c', 'X'};

struct LanguageNameCase {
    const char* label;
    bool present;
    const char* bytes;
    unsigned long size;
    const char* expected;
};
void PrintTo(const LanguageNameCase& row, std::ostream* out) { *out << row.label; }

const LanguageNameCase kLanguageNameCases[] = {
    {"NameWithNul", true, kNormal, sizeof kNormal, "ChineseSimplified.ini"},
    {"Missing", false, nullptr, 0, ""},
    {"NulInside", true, kNulInside, sizeof kNulInside - 1, "a.ini"},
    {"NoNulTakesWholeEntryOnly", true, kNoNul, 3, "abc"},
    {"LeadingNul", true, "\0abc", 4, ""},
    {"Empty", true, kNoNul, 0, ""},
};

class LanguageNameTest : public LauncherTest, public ::testing::WithParamInterface<LanguageNameCase> {};

TEST_P(LanguageNameTest, ReadsUpToNulWithinTheEntry) {
    const LanguageNameCase& row = GetParam();
    if (row.present) {
        payload.SetRaw(IDR_LANGUAGE_NAME, row.bytes, row.size);
    } else {
        payload.Remove(IDR_LANGUAGE_NAME);
    }

    const CString name = ReadLanguageName();

    EXPECT_EQ(std::string(name, name.GetLength()), row.expected);
    EXPECT_EQ(os.Count(Call::FindEntry, std::to_string(PINNED_ENTRY_LANGUAGE_NAME)), 1);
    EXPECT_EQ(os.Count(Call::Release, std::to_string(PINNED_ENTRY_LANGUAGE_NAME)), row.present ? 1 : 0);
    ExpectEveryFoundEntryReleasedOnce();
}

INSTANTIATE_TEST_SUITE_P(Entries, LanguageNameTest, ::testing::ValuesIn(kLanguageNameCases), LabelName());

}  // namespace
