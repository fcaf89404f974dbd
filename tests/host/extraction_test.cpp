#include <string>
#include <tuple>
#include <vector>

#include "entry_extraction.h"
#include "launcher_fixture.h"

namespace {

using scripted::Call;

const char kFolder[] = "C:\\Temp\\W";
const char kOldBytes[] = "old bytes, not from the store";

class ExtractionTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        Enter(kFolder);
    }

    // The packaged files up to `count`, each with its entry's bytes.
    void ExpectWritten(size_t count) const {
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(os.Content(kExpectedFiles[i].name), kExpectedFiles[i].bytes) << kExpectedFiles[i].name;
        }
    }
};

TEST_F(ExtractionTest, EmptyFolderGetsTheFourFilesInOrder) {
    ExtractedFiles files;

    EXPECT_TRUE(ExtractPackagedFiles(files));

    EXPECT_EQ(std::string(files.languageName), kLanguageName);
    for (bool created : files.created) EXPECT_TRUE(created);
    ExpectWritten(4);
    EXPECT_EQ(os.Below(kFolder).size(), 4u);
    // Each file is opened, written in one call and closed before the next one is opened.
    std::vector<std::string> expected;
    for (const ExpectedFile& file : kExpectedFiles) {
        const std::string name = file.name;
        expected.push_back("Open " + name);
        expected.push_back("Write " + name + " " + std::to_string(std::string(file.bytes).size()));
        expected.push_back("Close " + name);
    }
    EXPECT_EQ(os.Events({Call::Open, Call::Write, Call::Close, Call::MessageBox}), expected);
    ExpectEveryFoundEntryReleasedOnce();
    EXPECT_TRUE(os.openFiles.empty());
}

// --- things present before the run ---

enum class Kind { File, ReadOnlyFile, Folder };

void Place(scripted::State& os, const std::string& name, Kind kind) {
    if (kind == Kind::Folder) {
        os.AddFolder(os.Resolve(name));
    } else {
        os.AddFile(name, kOldBytes, kind == Kind::ReadOnlyFile);
    }
}

struct PresentCase {
    const char* label;
    size_t file;  // index into kExpectedFiles
    Kind kind;
};
void PrintTo(const PresentCase& row, std::ostream* out) { *out << row.label; }

const PresentCase kPresentCases[] = {
    {"SsleayFile", 0, Kind::File},
    {"SsleayReadOnlyFile", 0, Kind::ReadOnlyFile},
    {"SsleayFolder", 0, Kind::Folder},
    {"LibeayFile", 1, Kind::File},
    {"LibeayFolder", 1, Kind::Folder},
    {"LanguageFile", 3, Kind::File},
    {"LanguageFolder", 3, Kind::Folder},
};

class PresentTest : public ExtractionTest, public ::testing::WithParamInterface<PresentCase> {};

TEST_P(PresentTest, IsLeftUntouchedAndItsEntryNotLookedUp) {
    const ExpectedFile& present = kExpectedFiles[GetParam().file];
    Place(os, present.name, GetParam().kind);
    ExtractedFiles files;

    EXPECT_TRUE(ExtractPackagedFiles(files));

    EXPECT_EQ(std::string(files.languageName), kLanguageName);
    // Kept, so not this run's: nothing takes it away after a failure.
    EXPECT_FALSE(files.created[GetParam().file]);
    EXPECT_EQ(os.Count(Call::FindEntry, std::to_string(present.id)), 0);
    EXPECT_EQ(os.Count(Call::Open, present.name), 0);
    if (GetParam().kind == Kind::Folder) {
        EXPECT_TRUE(os.IsFolder(present.name));
    } else {
        EXPECT_EQ(os.Content(present.name), kOldBytes);
    }
    for (const ExpectedFile& other : kExpectedFiles) {
        if (&other != &present) {
            EXPECT_EQ(os.Content(other.name), other.bytes) << other.name;
        }
    }
    EXPECT_TRUE(Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Extraction, PresentTest, ::testing::ValuesIn(kPresentCases), LabelName());

struct MainProgramCase {
    const char* label;
    Kind kind;
    bool replaced;
};
void PrintTo(const MainProgramCase& row, std::ostream* out) { *out << row.label; }

const MainProgramCase kMainProgramCases[] = {
    {"File", Kind::File, true},
    {"ReadOnlyFile", Kind::ReadOnlyFile, false},
    {"Folder", Kind::Folder, false},
};

class MainProgramPresentTest : public ExtractionTest, public ::testing::WithParamInterface<MainProgramCase> {};

TEST_P(MainProgramPresentTest, IsAlwaysWrittenAfresh) {
    const MainProgramCase& row = GetParam();
    Place(os, "Quorvane.exe", row.kind);
    ExtractedFiles files;

    EXPECT_EQ(ExtractPackagedFiles(files), row.replaced);
    // A file that could not be replaced is not this run's.
    EXPECT_EQ(files.created[2], row.replaced);

    EXPECT_EQ(os.Count(Call::Open, "Quorvane.exe"), 1);
    if (row.replaced) {
        EXPECT_EQ(os.Content("Quorvane.exe"), kMainProgramBytes);
        EXPECT_TRUE(Messages().empty());
    } else {
        EXPECT_EQ(Messages(), std::vector<std::string>{std::string("MessageBox ") + PINNED_MESSAGE_MAIN_PROGRAM});
        EXPECT_EQ(os.Count(Call::FindEntry, std::to_string(PINNED_ENTRY_LANGUAGE_FILE)), 0);
        if (row.kind == Kind::ReadOnlyFile) {
            EXPECT_EQ(os.Content("Quorvane.exe"), kOldBytes);
        }
    }
    ExpectEveryFoundEntryReleasedOnce();
}

INSTANTIATE_TEST_SUITE_P(Extraction, MainProgramPresentTest, ::testing::ValuesIn(kMainProgramCases), LabelName());

// --- one failure at a time ---

enum class Fault { EntryMissing, CreateFails, WriteFails, ShortWrite, CloseFails };
const Fault kFaults[] = {Fault::EntryMissing, Fault::CreateFails, Fault::WriteFails, Fault::ShortWrite,
                         Fault::CloseFails};
const char* const kFaultNames[] = {"EntryMissing", "CreateFails", "WriteFails", "ShortWrite", "CloseFails"};
const unsigned long kShortWriteBytes = 5;

// What the failing file holds afterwards: whatever got written before the failure.
std::string LeftInFile(const ExpectedFile& file, Fault fault) {
    switch (fault) {
        case Fault::EntryMissing:
        case Fault::CreateFails:
            return "<absent>";
        case Fault::WriteFails:
            return "";
        case Fault::ShortWrite:
            return std::string(file.bytes, kShortWriteBytes);
        case Fault::CloseFails:
            return file.bytes;
    }
    return "?";
}

void Script(scripted::State& os, Payload& payload, const ExpectedFile& file, Fault fault) {
    switch (fault) {
        case Fault::EntryMissing: payload.Remove(file.id); break;
        case Fault::CreateFails: os.createFails.insert(file.name); break;
        case Fault::WriteFails: os.writeFails.insert(file.name); break;
        case Fault::ShortWrite: os.shortWrites[file.name] = kShortWriteBytes; break;
        case Fault::CloseFails: os.closeFails.insert(file.name); break;
    }
}

class FailureTest : public ExtractionTest, public ::testing::WithParamInterface<std::tuple<size_t, Fault>> {};

TEST_P(FailureTest, ShowsThatFilesMessageAndTriesNothingFurther) {
    const size_t index = std::get<0>(GetParam());
    const ExpectedFile& failing = kExpectedFiles[index];
    const Fault fault = std::get<1>(GetParam());
    Script(os, payload, failing, fault);
    ExtractedFiles files;

    EXPECT_FALSE(ExtractPackagedFiles(files));

    // What this run created: the files before the failing one, and the failing one if it got
    // as far as being created.
    for (size_t i = 0; i < 4; ++i) {
        const bool created = i < index || (i == index && LeftInFile(failing, fault) != "<absent>");
        EXPECT_EQ(files.created[i], created) << kExpectedFiles[i].name;
    }
    EXPECT_EQ(std::string(files.languageName), index == 3 ? kLanguageName : "");
    EXPECT_EQ(Messages(), std::vector<std::string>{std::string("MessageBox ") + failing.message});
    EXPECT_EQ(os.log.back().Text(), std::string("MessageBox ") + failing.message);
    ExpectWritten(index);
    EXPECT_EQ(os.Content(failing.name), LeftInFile(failing, fault));
    for (size_t later = index + 1; later < 4; ++later) {
        const ExpectedFile& file = kExpectedFiles[later];
        EXPECT_EQ(os.Count(Call::FindEntry, std::to_string(file.id)), 0) << file.name;
        EXPECT_EQ(os.Count(Call::Open, file.name), 0) << file.name;
        EXPECT_EQ(os.Content(file.name), "<absent>") << file.name;
    }
    if (index < 3) {
        EXPECT_EQ(os.Count(Call::FindEntry, std::to_string(PINNED_ENTRY_LANGUAGE_NAME)), 0);
    }
    EXPECT_TRUE(os.openFiles.empty());
    ExpectEveryFoundEntryReleasedOnce();
}

std::string FailureName(const ::testing::TestParamInfo<std::tuple<size_t, Fault>>& info) {
    const char* const files[] = {"Ssleay", "Libeay", "MainProgram", "LanguageFile"};
    return std::string(files[std::get<0>(info.param)]) + kFaultNames[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Extraction, FailureTest,
                         ::testing::Combine(::testing::Range<size_t>(0, 4), ::testing::ValuesIn(kFaults)),
                         FailureName);

struct NoLanguageNameCase {
    const char* label;
    bool present;  // an entry of size 0 when present
};
void PrintTo(const NoLanguageNameCase& row, std::ostream* out) { *out << row.label; }

const NoLanguageNameCase kNoLanguageNameCases[] = {
    {"NameEntryMissing", false},
    {"NameEntryEmpty", true},
};

class NoLanguageNameTest : public ExtractionTest, public ::testing::WithParamInterface<NoLanguageNameCase> {};

TEST_P(NoLanguageNameTest, FailsWithTheLanguageMessageAfterTheOthers) {
    if (GetParam().present) {
        payload.Set(IDR_LANGUAGE_NAME, "");
    } else {
        payload.Remove(IDR_LANGUAGE_NAME);
    }
    ExtractedFiles files;

    EXPECT_FALSE(ExtractPackagedFiles(files));

    EXPECT_FALSE(files.created[3]);
    ExpectWritten(3);
    EXPECT_EQ(os.Below(kFolder).size(), 3u);
    EXPECT_EQ(Messages(), std::vector<std::string>{std::string("MessageBox ") + PINNED_MESSAGE_LANGUAGE_FILE});
    ExpectEveryFoundEntryReleasedOnce();
}

INSTANTIATE_TEST_SUITE_P(Extraction, NoLanguageNameTest, ::testing::ValuesIn(kNoLanguageNameCases), LabelName());

// --- one entry ---

struct EntryCase {
    const char* label;
    std::string bytes;
    void (*script)(scripted::State&);
    bool written;
    std::string left;  // the file's content afterwards
};
void PrintTo(const EntryCase& row, std::ostream* out) { *out << row.label; }

const char kBytes[] = "0123456789";

const EntryCase kEntryCases[] = {
    {"Written", kBytes, [](scripted::State&) {}, true, kBytes},
    {"EmptyEntryGivesEmptyFile", "", [](scripted::State&) {}, true, ""},
    {"ReplacesLongerFile", kBytes, [](scripted::State& os) { os.AddFile("out.bin", "much longer old content"); },
     true, kBytes},
    {"CreateFails", kBytes, [](scripted::State& os) { os.createFails.insert("out.bin"); }, false, "<absent>"},
    {"ReadOnlyFileStays", kBytes, [](scripted::State& os) { os.AddFile("out.bin", "old", true); }, false, "old"},
    {"WriteThrows", kBytes, [](scripted::State& os) { os.writeFails.insert("out.bin"); }, false, ""},
    {"ShortWriteThrows", kBytes, [](scripted::State& os) { os.shortWrites["out.bin"] = 4; }, false, "0123"},
    {"CloseThrows", kBytes, [](scripted::State& os) { os.closeFails.insert("out.bin"); }, false, kBytes},
};

class EntryTest : public ExtractionTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryTest, GivesTrueOnlyForAFullWriteAndReleasesTheEntry) {
    const EntryCase& row = GetParam();
    payload.Set(IDR_SSLEAY, row.bytes);
    row.script(os);
    StoreEntry entry = FindEntry(IDR_SSLEAY);
    ASSERT_TRUE(entry);
    bool written = !row.written;

    bool created = false;
    EXPECT_NO_THROW(written = ExtractEntry(entry, "out.bin", created));

    EXPECT_EQ(written, row.written);
    EXPECT_EQ(created, row.left != "<absent>" && row.label != std::string("ReadOnlyFileStays"));
    EXPECT_EQ(os.Content("out.bin"), row.left);
    EXPECT_EQ(os.Count(Call::Release, std::to_string(PINNED_ENTRY_SSLEAY)), 1);
    // A failed write still closes the file: no handle is left behind.
    EXPECT_TRUE(os.openFiles.empty());
    EXPECT_EQ(os.Count(Call::Open, "out.bin"), 1);
    if (os.Count(Call::Write, "out.bin " + std::to_string(row.bytes.size())) == 1) {
        EXPECT_EQ(os.Count(Call::Close, "out.bin"), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Extraction, EntryTest, ::testing::ValuesIn(kEntryCases), LabelName());

// --- the system's path limit ---

struct PathLimitCase {
    const char* label;
    size_t folderLength;
    size_t languageNameLength;
    const char* message;  // null when everything is written
};
void PrintTo(const PathLimitCase& row, std::ostream* out) { *out << row.label; }

// Full paths are "<folder>\<name>"; MAX_PATH (260) counts the NUL, so 259 is the longest. The
// language name takes at most 219 bytes (its own rule), so its rows need a longer folder.
const PathLimitCase kPathLimitCases[] = {
    {"SsleayFullPath259", 246, 5, nullptr},
    {"SsleayFullPath260", 247, 5, PINNED_MESSAGE_SSLEAY},
    {"LanguageFullPath259", 39, 219, nullptr},
    {"LanguageFullPath260", 40, 219, PINNED_MESSAGE_LANGUAGE_FILE},
    {"LanguageNameOf260", 4, 260, PINNED_MESSAGE_LANGUAGE_FILE},
};

class PathLimitTest : public ExtractionTest, public ::testing::WithParamInterface<PathLimitCase> {};

TEST_P(PathLimitTest, FullPathsFrom260CharactersCannotBeWritten) {
    const PathLimitCase& row = GetParam();
    const std::string folder = "C:\\" + std::string(row.folderLength - 3, 'd');
    const std::string language = std::string(row.languageNameLength - 4, 'n') + ".ini";
    Enter(folder);
    payload.Set(IDR_LANGUAGE_NAME, language);
    ExtractedFiles files;

    EXPECT_EQ(ExtractPackagedFiles(files), row.message == nullptr);

    if (row.message) {
        EXPECT_EQ(Messages(), std::vector<std::string>{std::string("MessageBox ") + row.message});
        EXPECT_EQ(os.Content(language), "<absent>");
    } else {
        EXPECT_TRUE(Messages().empty());
        EXPECT_EQ(os.Content(language), kLanguageFileBytes);
    }
    if (row.languageNameLength == 5) {
        EXPECT_EQ(os.Below(folder).size(), row.message ? 0u : 4u);
    } else {
        ExpectWritten(3);
    }
}

INSTANTIATE_TEST_SUITE_P(Extraction, PathLimitTest, ::testing::ValuesIn(kPathLimitCases), LabelName());

}  // namespace
