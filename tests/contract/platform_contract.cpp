#include "platform_contract.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "child_process.h"
#include "file_system.h"
#include "os_file.h"
#include "unique_handle.h"

namespace {

// Writes `bytes` to a new file `name` through the platform's own calls.
void Write(const std::string& name, const std::string& bytes = "x") {
    const UniqueFile file = OpenFileHandle(name.c_str(), /*write=*/true, /*create=*/true);
    ASSERT_TRUE(file.is_valid()) << name;
    unsigned long written = 0;
    ASSERT_TRUE(WriteOnce(file, bytes.data(), static_cast<unsigned long>(bytes.size()), written)) << name;
    ASSERT_EQ(written, bytes.size()) << name;
}

// Starts `program` and, once started, waits for its end; both handles are closed afterwards.
StartOutcome Start(const std::string& program) {
    std::string commandLine = "\"" + program + "\" /c exit 0";
    ProcessHandles started;
    const StartOutcome outcome = StartProcess(program.c_str(), &commandLine[0], started);
    EXPECT_EQ(started.process.is_valid(), outcome == StartOutcome::Started) << program;
    EXPECT_EQ(started.thread.is_valid(), outcome == StartOutcome::Started) << program;
    if (started.process.is_valid()) {
        unsigned long status = 1;
        EXPECT_TRUE(WaitForProcessEnd(started.process, status)) << program;
        EXPECT_EQ(status, 0u) << program << " ends with the status it was given";
    }
    return outcome;
}

std::string FullPath(const std::string& name) {
    char buffer[1024];
    const unsigned long length = GetFullPath(name.c_str(), buffer, sizeof buffer);
    return length == 0 || length >= sizeof buffer ? "<none>" : std::string(buffer, length);
}

std::string Upper(std::string text) {
    for (char& c : text) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return text;
}

const char* Verdict(bool yes) {
    return yes ? "taken" : "refused";
}

// --- the cases ---

// Names are compared as the file system compares them, without case, in every call: a program
// asked for as QUORVANE.EXE is the Quorvane.exe that was written.
void NamesCompareWithoutCase(ContractWorld& world) {
    const std::string root = world.Root();
    const std::string shouted = Upper(root);
    world.PutProgram("Quorvane.exe", true);
    ASSERT_TRUE(CreatePrivateFolder("Work"));

    EXPECT_TRUE(SearchFinds("QUORVANE.EXE"));
    EXPECT_TRUE(SearchFinds("quorvane.*"));
    EXPECT_TRUE(EntryExists((shouted + "\\QUORVANE.EXE").c_str()));
    EXPECT_TRUE(OpenFileHandle("quorvane.EXE", /*write=*/false, /*create=*/false).is_valid());
    EXPECT_EQ(Start(shouted + "\\QUORVANE.EXE"), StartOutcome::Started);
    EXPECT_FALSE(CreatePrivateFolder("WORK")) << "it is there already";
    EXPECT_TRUE(SetCurrentFolder((shouted + "\\WORK").c_str()));
    ASSERT_TRUE(SetCurrentFolder(root.c_str()));
    EXPECT_TRUE(RemoveFolder((shouted + "\\work").c_str()));
    EXPECT_FALSE(EntryExists((root + "\\Work").c_str()));
    EXPECT_TRUE(DeleteNamedFile("QUORVANE.exe"));
    EXPECT_FALSE(EntryExists((root + "\\Quorvane.exe").c_str()));
}

// What a search sees and what the attributes of one entry say, for files, folders and patterns.
void PresenceOfFilesAndFolders(ContractWorld& world) {
    const std::string root = world.Root();
    Write("ssleay32.dll");
    ASSERT_TRUE(CreatePrivateFolder("libeay32.dll"));
    const struct {
        const char* name;
        bool found;   // by a directory search
        bool exists;  // by the entry's own attributes
    } rows[] = {
        {"ssleay32.dll", true, true},
        {"libeay32.dll", true, true},  // a folder counts
        {"*.dll", true, false},        // a pattern matches in a search only
        {"ssleay3?.dll", true, false},
        {"*.exe", false, false},
        {"missing.dll", false, false},
        {"missing\\ssleay32.dll", false, false},
        {"libeay32.dll\\ssleay32.dll", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SearchFinds(row.name), row.found);
        EXPECT_EQ(EntryExists((root + "\\" + row.name).c_str()), row.exists);
    }
    EXPECT_FALSE(SearchFinds(""));
}

// A folder held with no sharing can be neither entered, searched, held again nor removed; the
// files in it can still be asked about one by one, and go. A current directory cannot be held.
void AFolderHeldWithNoSharingCannotBeEntered(ContractWorld& world) {
    const std::string folder = world.Root() + "\\held";
    ASSERT_TRUE(CreatePrivateFolder("held"));
    Write("held\\Quorvane.exe", "MZ");
    {
        const UniqueFile hold = OpenFolderExclusively(folder.c_str());
        ASSERT_TRUE(hold.is_valid());
        EXPECT_FALSE(OpenFolderExclusively(folder.c_str()).is_valid()) << "held already";
        EXPECT_FALSE(SetCurrentFolder(folder.c_str()));
        EXPECT_FALSE(SearchFinds((folder + "\\Quorvane.exe").c_str()));
        EXPECT_TRUE(EntryExists((folder + "\\Quorvane.exe").c_str()));
        EXPECT_FALSE(EntryExists((folder + "\\ssleay32.dll").c_str()));
        EXPECT_TRUE(DeleteNamedFile((folder + "\\Quorvane.exe").c_str()));
        EXPECT_FALSE(RemoveFolder(folder.c_str())) << "held, though empty";
    }
    ASSERT_TRUE(SetCurrentFolder(folder.c_str())) << "released";
    EXPECT_FALSE(OpenFolderExclusively(folder.c_str()).is_valid()) << "the current directory";
    ASSERT_TRUE(SetCurrentFolder(world.Root().c_str()));
    EXPECT_TRUE(RemoveFolder(folder.c_str()));
    EXPECT_FALSE(OpenFolderExclusively(folder.c_str()).is_valid()) << "gone";
}

// A file open with no sharing can be neither opened again nor deleted until it is closed.
void AFileOpenWithNoSharingStays(ContractWorld& world) {
    const std::string file = world.Root() + "\\libeay32.dll";
    Write("libeay32.dll", "held");
    {
        const UniqueFile held = OpenFileHandle("libeay32.dll", /*write=*/false, /*create=*/false);
        ASSERT_TRUE(held.is_valid());
        EXPECT_FALSE(OpenFileHandle("libeay32.dll", /*write=*/false, /*create=*/false).is_valid());
        EXPECT_FALSE(OpenFileHandle("libeay32.dll", /*write=*/true, /*create=*/true).is_valid());
        EXPECT_FALSE(DeleteNamedFile(file.c_str()));
        EXPECT_TRUE(EntryExists(file.c_str()));
    }
    EXPECT_TRUE(DeleteNamedFile(file.c_str()));
    EXPECT_FALSE(EntryExists(file.c_str()));
    EXPECT_FALSE(DeleteNamedFile(file.c_str())) << "gone";
}

// The file of a program that is open with no sharing (a scanner looking at it) does not start,
// and the refusal says so, so that the start can be tried again; once closed, it starts.
void AProgramFileOpenWithNoSharingIsInUse(ContractWorld& world) {
    const std::string program = world.Root() + "\\held.exe";
    world.PutProgram("held.exe", true);
    {
        const UniqueFile held = OpenFileHandle("held.exe", /*write=*/false, /*create=*/false);
        ASSERT_TRUE(held.is_valid());
        EXPECT_EQ(Start(program), StartOutcome::FileInUse);
    }
    EXPECT_EQ(Start(program), StartOutcome::Started);
    EXPECT_TRUE(DeleteNamedFile(program.c_str())) << "the program has ended";
}

// Only a program file that is there starts.
void OnlyAProgramThatIsThereStarts(ContractWorld& world) {
    const std::string root = world.Root();
    world.PutProgram("Quorvane.exe", false);
    ASSERT_TRUE(CreatePrivateFolder("folder.exe"));
    for (const char* name : {"missing.exe", "missing\\Quorvane.exe", "Quorvane.exe", "folder.exe"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Start(root + "\\" + name), StartOutcome::Refused);
    }
}

// Removes a folder: only an empty one that is no current directory goes, and only a folder.
void OnlyAnEmptyFolderThatIsNotCurrentGoes(ContractWorld& world) {
    const std::string root = world.Root();
    const std::string work = root + "\\work";
    ASSERT_TRUE(CreatePrivateFolder("work"));
    EXPECT_FALSE(CreatePrivateFolder("work")) << "an existing folder is not made again";
    EXPECT_FALSE(CreatePrivateFolder(root.c_str()));
    EXPECT_FALSE(CreatePrivateFolder("missing\\work")) << "no folder to make it in";
    ASSERT_TRUE(SetCurrentFolder("work"));
    EXPECT_FALSE(RemoveFolder(work.c_str())) << "the current directory";
    Write("left.txt");
    ASSERT_TRUE(SetCurrentFolder(root.c_str()));
    EXPECT_FALSE(RemoveFolder(work.c_str())) << "not empty";
    EXPECT_FALSE(DeleteNamedFile(work.c_str())) << "a folder is no file";
    ASSERT_TRUE(DeleteNamedFile("work\\left.txt"));
    EXPECT_TRUE(RemoveFolder(work.c_str()));
    EXPECT_FALSE(RemoveFolder(work.c_str())) << "gone";
    EXPECT_FALSE(SetCurrentFolder(work.c_str())) << "gone";
    Write("plain");
    EXPECT_FALSE(RemoveFolder((root + "\\plain").c_str())) << "a file is no folder";
    EXPECT_FALSE(SetCurrentFolder("plain")) << "a file is no folder";
}

// A read-only file refuses the delete until the attribute is cleared; clearing tells whether
// there was anything to clear.
void AReadOnlyFileGoesOnceCleared(ContractWorld& world) {
    Write("Quorvane.exe");
    EXPECT_FALSE(ClearReadOnly("Quorvane.exe")) << "not read-only";
    world.MakeReadOnly("Quorvane.exe");
    EXPECT_FALSE(DeleteNamedFile("Quorvane.exe"));
    EXPECT_TRUE(EntryExists((world.Root() + "\\Quorvane.exe").c_str()));
    EXPECT_TRUE(ClearReadOnly("Quorvane.exe"));
    EXPECT_FALSE(ClearReadOnly("Quorvane.exe")) << "cleared already";
    EXPECT_TRUE(DeleteNamedFile("Quorvane.exe"));
    EXPECT_FALSE(ClearReadOnly("Quorvane.exe")) << "gone";
    ASSERT_TRUE(CreatePrivateFolder("folder"));
    EXPECT_FALSE(ClearReadOnly("folder")) << "a folder";
}

// Makes a chain of folders below the current directory `root`, each by its name relative to
// the one above it, until the deepest has a full path of `length` characters, and enters it.
// Gives the names, top first.
std::vector<std::string> EnterChain(const std::string& root, size_t length) {
    std::vector<std::string> names;
    for (size_t reached = root.size(); reached < length;) {
        const size_t room = length - reached - 1;  // one for the backslash
        // Parts of at most 100 characters, and never a last one too short to hold a name.
        const size_t part = room <= 100 ? room : (room < 103 ? room - 3 : 100);
        names.push_back(std::string(part, static_cast<char>('a' + names.size())));
        EXPECT_TRUE(CreatePrivateFolder(names.back().c_str())) << reached;
        EXPECT_TRUE(SetCurrentFolder(names.back().c_str())) << reached;
        reached += 1 + part;
    }
    return names;
}

// The ANSI calls take a path of up to 260 characters and refuse a longer one, whatever it
// names; a relative name is taken at any depth (the folder chain is made so).
void PathsOver260CharactersAreRefused(ContractWorld& world) {
    const std::string root = world.Root();
    for (size_t length : {size_t(259), size_t(260), size_t(261), size_t(270)}) {
        SCOPED_TRACE(length);
        const bool taken = length <= 260;
        // The deepest folder of the chain holds "x" (a folder) and "f" (a file), each with a
        // full path of `length` characters.
        const std::vector<std::string> chain = EnterChain(root, length - 2);
        std::string deep = root;
        for (const std::string& name : chain) deep += "\\" + name;
        const std::string folder = deep + "\\x";
        const std::string file = deep + "\\f";
        ASSERT_EQ(folder.size(), length);

        EXPECT_EQ(CreatePrivateFolder(folder.c_str()), taken) << Verdict(taken);
        if (!taken) {
            EXPECT_TRUE(CreatePrivateFolder("x"));
        }
        Write("f");
        world.MakeReadOnly("f");
        EXPECT_EQ(EntryExists(folder.c_str()), taken) << Verdict(taken);
        EXPECT_EQ(EntryExists(file.c_str()), taken) << Verdict(taken);
        EXPECT_EQ(SearchFinds(file.c_str()), taken) << Verdict(taken);
        EXPECT_EQ(OpenFileHandle(file.c_str(), /*write=*/false, /*create=*/false).is_valid(), taken) << Verdict(taken);
        EXPECT_EQ(OpenFolderExclusively(folder.c_str()).is_valid(), taken) << Verdict(taken);
        EXPECT_EQ(ClearReadOnly(file.c_str()), taken) << Verdict(taken);
        EXPECT_EQ(SetCurrentFolder(folder.c_str()), taken) << Verdict(taken);
        ASSERT_TRUE(SetCurrentFolder(root.c_str()));
        EXPECT_EQ(RemoveFolder(folder.c_str()), taken) << Verdict(taken);
        EXPECT_EQ(DeleteNamedFile(file.c_str()), taken) << Verdict(taken);

        // What is left goes by relative names, which stay short enough.
        std::string relative = deep.substr(root.size() + 1);
        ClearReadOnly((relative + "\\f").c_str());
        DeleteNamedFile((relative + "\\f").c_str());
        RemoveFolder((relative + "\\x").c_str());
        for (size_t i = chain.size(); i-- > 0;) {
            EXPECT_TRUE(RemoveFolder(relative.c_str())) << relative.size();
            relative.resize(relative.size() - chain[i].size() - (i ? 1 : 0));
        }
        EXPECT_FALSE(EntryExists((root + "\\" + chain.front()).c_str()));
    }
}

// A drive-relative name ("C:foo") resolves against that drive's current directory: the current
// directory itself on its own drive, the root on a drive not entered yet.
void DriveRelativeNamesResolveAgainstThatDrive(ContractWorld& world) {
    const std::string root = world.Root();
    const std::string drive = root.substr(0, 2);  // "C:"
    const std::string other = drive == "Q:" ? "R:" : "Q:";
    const std::string above = root.substr(0, root.rfind('\\'));
    const struct {
        std::string name;
        std::string full;
    } rows[] = {
        {drive + "foo", root + "\\foo"},
        {drive + "..\\foo", above + "\\foo"},
        {drive + "foo\\..\\bar.txt", root + "\\bar.txt"},
        {other + "foo", other + "\\foo"},
        {other + "foo\\bar", other + "\\foo\\bar"},
        {other, other + "\\"},
        {"\\foo", drive + "\\foo"},
        {"foo/bar", root + "\\foo\\bar"},
        {".\\foo", root + "\\foo"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FullPath(row.name), row.full) << row.name;
    }
}

struct ContractCase {
    const char* name;
    void (*run)(ContractWorld& world);
};

void PrintTo(const ContractCase& row, std::ostream* out) {
    *out << row.name;
}

const ContractCase kContractCases[] = {
    {"NamesCompareWithoutCase", NamesCompareWithoutCase},
    {"PresenceOfFilesAndFolders", PresenceOfFilesAndFolders},
    {"AFolderHeldWithNoSharingCannotBeEntered", AFolderHeldWithNoSharingCannotBeEntered},
    {"AFileOpenWithNoSharingStays", AFileOpenWithNoSharingStays},
    {"AProgramFileOpenWithNoSharingIsInUse", AProgramFileOpenWithNoSharingIsInUse},
    {"OnlyAProgramThatIsThereStarts", OnlyAProgramThatIsThereStarts},
    {"OnlyAnEmptyFolderThatIsNotCurrentGoes", OnlyAnEmptyFolderThatIsNotCurrentGoes},
    {"AReadOnlyFileGoesOnceCleared", AReadOnlyFileGoesOnceCleared},
    {"PathsOver260CharactersAreRefused", PathsOver260CharactersAreRefused},
    {"DriveRelativeNamesResolveAgainstThatDrive", DriveRelativeNamesResolveAgainstThatDrive},
};

class PlatformContractTest : public ::testing::TestWithParam<ContractCase> {};

TEST_P(PlatformContractTest, Holds) {
    const std::unique_ptr<ContractWorld> world = MakeContractWorld();
    GetParam().run(*world);
}

std::string CaseName(const ::testing::TestParamInfo<ContractCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Contract, PlatformContractTest, ::testing::ValuesIn(kContractCases), CaseName);

}  // namespace
