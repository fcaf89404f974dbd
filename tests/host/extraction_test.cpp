#include <sys/mman.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "entry_extraction.h"
#include "entry_sum.h"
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
    Extraction result = Extraction::Damaged;

    bool created = false;
    EXPECT_NO_THROW(result = ExtractEntry(entry, SumOf(row.bytes.data(), row.bytes.size()), "out.bin", created));

    EXPECT_EQ(result, row.written ? Extraction::Written : Extraction::Failed);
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

// --- large entries: made as new, written in pieces ---

namespace large {

const unsigned long kMiB = 1024 * 1024;

// `size` bytes of zeros that take no memory until written to, which nothing does.
class ZeroBytes {
public:
    explicit ZeroBytes(unsigned long size)
        : size_(size), bytes_(mmap(nullptr, size ? size : 1, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
    ~ZeroBytes() { munmap(bytes_, size_ ? size_ : 1); }
    const void* bytes() const { return bytes_; }

private:
    unsigned long size_;
    void* bytes_;
};

// The calls that write an entry of `size` bytes to out.bin: today's three up to 1 MiB, else a
// new file and pieces of 256 KiB.
std::vector<std::string> WritePlan(unsigned long size) {
    if (size <= kLargestSingleWrite) {
        std::vector<std::string> plan = {"Open out.bin"};
        if (size) plan.push_back("Write out.bin " + std::to_string(size));
        plan.push_back("Close out.bin");
        return plan;
    }
    std::vector<std::string> plan = {"CreateNew out.bin"};
    for (unsigned long done = 0; done < size; done += 256 * 1024) {
        plan.push_back("Write out.bin " + std::to_string(std::min(size - done, 256ul * 1024)));
    }
    plan.push_back("Close out.bin");
    return plan;
}

struct PlanCase {
    const char* label;
    unsigned long size;
    size_t pieces;  // write calls
};
void PrintTo(const PlanCase& row, std::ostream* out) { *out << row.label; }

const PlanCase kPlanCases[] = {
    {"Empty", 0, 0},
    {"OneMiB", kMiB, 1},
    {"OneMiBAndOne", kMiB + 1, 5},
    {"HalfAGiBAndThree", 512 * kMiB + 3, 2049},
};

class WritePlanTest : public ExtractionTest, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(WritePlanTest, OneWriteUpToOneMiBThenANewFileInPiecesOf256KiB) {
    const PlanCase& row = GetParam();
    const ZeroBytes zeros(row.size);
    payload.SetRaw(IDR_MAIN_PROGRAM, zeros.bytes(), row.size);
    os.keepNoWrittenBytes = true;
    StoreEntry entry = FindEntry(IDR_MAIN_PROGRAM);
    bool created = false;

    EXPECT_EQ(ExtractEntry(entry, SumOf(zeros.bytes(), row.size), "out.bin", created), Extraction::Written);

    EXPECT_TRUE(created);
    const std::vector<std::string> plan = WritePlan(row.size);
    EXPECT_EQ(os.Events({Call::Open, Call::CreateNew, Call::Write, Call::Close}), plan);
    EXPECT_EQ(static_cast<size_t>(os.Count(Call::Write)), row.pieces);
    EXPECT_EQ(os.writtenBytes["out.bin"], row.size);
    EXPECT_EQ(os.Count(Call::Release, std::to_string(IDR_MAIN_PROGRAM)), 1);
}

INSTANTIATE_TEST_SUITE_P(Extraction, WritePlanTest, ::testing::ValuesIn(kPlanCases), LabelName());

// 3 MiB and 5 bytes of a pattern that shows a piece out of place: 13 pieces, the last of 5 bytes.
std::string LargeProgram() {
    std::string bytes(3 * kMiB + 5, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    return bytes;
}

struct LargeCase {
    const char* label;
    void (*script)(scripted::State&);
    size_t written;  // bytes in the file afterwards; the whole entry when it is written
    bool replaces;   // a file of the name was there, so it is created over
};
void PrintTo(const LargeCase& row, std::ostream* out) { *out << row.label; }

const size_t kWhole = static_cast<size_t>(-1);
const LargeCase kLargeCases[] = {
    {"Written", [](scripted::State&) {}, kWhole, false},
    {"ReplacesAFileOfThatName", [](scripted::State& os) { os.AddFile("Quorvane.exe", "an old, shorter file"); },
     kWhole, true},
    {"ThirdPieceFails", [](scripted::State& os) { os.pieceFaults["Quorvane.exe"] = {3, 0, false}; },
     2 * 256 * 1024, false},
    {"ThirdPieceShort", [](scripted::State& os) { os.pieceFaults["Quorvane.exe"] = {3, 1000, true}; },
     2 * 256 * 1024 + 1000, false},
    {"LastPieceShort", [](scripted::State& os) { os.pieceFaults["Quorvane.exe"] = {13, 4, true}; },
     3 * kMiB + 4, false},
    {"CannotBeCreated", [](scripted::State& os) { os.createFails.insert("Quorvane.exe"); }, 0, false},
};

class LargeEntryTest : public ExtractionTest, public ::testing::WithParamInterface<LargeCase> {};

TEST_P(LargeEntryTest, IsWrittenByteForByteOrFailsWithItsMessage) {
    const LargeCase& row = GetParam();
    const std::string program = LargeProgram();
    payload.Set(IDR_MAIN_PROGRAM, program);
    row.script(os);
    ExtractedFiles files;

    EXPECT_EQ(ExtractPackagedFiles(files), row.written == kWhole);

    if (row.written == kWhole) {
        EXPECT_TRUE(Messages().empty());
        EXPECT_TRUE(os.Content("Quorvane.exe") == program);
        EXPECT_EQ(os.Count(Call::Write, "Quorvane.exe 262144"), 12);
        EXPECT_EQ(os.Count(Call::Write, "Quorvane.exe 5"), 1);
    } else {
        EXPECT_EQ(Messages(), std::vector<std::string>{"MessageBox Failed to extract Quorvane.exe"});
        // Nothing after the failed piece: what was written is this run's, and goes.
        EXPECT_EQ(os.Count(Call::FindEntry, std::to_string(IDR_LANGUAGE_FILE)), 0);
    }
    if (row.written != 0) {
        EXPECT_TRUE(files.created[2]);
        const size_t left = row.written == kWhole ? program.size() : row.written;
        EXPECT_TRUE(os.Content("Quorvane.exe") == program.substr(0, left));
    } else {
        EXPECT_FALSE(files.created[2]);
        EXPECT_EQ(os.Content("Quorvane.exe"), "<absent>");
    }
    // Made as new; only a name that exists is created over, with the same bytes in the end.
    std::vector<std::string> opened = {"CreateNew Quorvane.exe"};
    if (row.replaces) opened.push_back("Open Quorvane.exe");
    std::vector<std::string> seen;
    for (const std::string& text : os.Events({Call::CreateNew, Call::Open})) {
        if (text.find("Quorvane.exe") != std::string::npos) seen.push_back(text);
    }
    EXPECT_EQ(seen, opened);
    EXPECT_TRUE(os.openFiles.empty());
    ExpectEveryFoundEntryReleasedOnce();
}

INSTANTIATE_TEST_SUITE_P(Extraction, LargeEntryTest, ::testing::ValuesIn(kLargeCases), LabelName());

}  // namespace large
