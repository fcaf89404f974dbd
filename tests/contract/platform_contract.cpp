#include "platform_contract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "file_check.h"
#include "file_system.h"
#include "interrupted_runs.h"
#include "os_file.h"
#include "unique_handle.h"
#include "uuid.h"
#include "work_folder.h"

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

using Hold = ContractWorld::Hold;

// One entry of a listing, as the visitor was given it.
struct Listed {
    std::string name;
    bool folder;
    bool reparsePoint;
    FileTime lastWrite;
};

// Collects a listing, sorted by name afterwards: the launcher relies on no order. It tries to
// remove each folder it is given, as the sweep does, and ends the listing after `limit` entries.
class Collector : public FolderVisitor {
public:
    explicit Collector(std::string folder, bool removeFolders = false, size_t limit = ~size_t(0),
                       const char* mask = "*")
        : m_folder(std::move(folder)), m_removeFolders(removeFolders), m_limit(limit), m_mask(mask) {}

    std::vector<Listed> List() {
        ListFolder(m_folder.c_str(), m_mask, *this);
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const Listed& a, const Listed& b) { return a.name < b.name; });
        return m_entries;
    }

    bool Visit(const FolderEntry& entry) override {
        m_entries.push_back({entry.name, entry.folder, entry.reparsePoint, entry.lastWrite});
        if (m_removeFolders && entry.folder) RemoveFolder((m_folder + entry.name).c_str());
        return m_entries.size() < m_limit;
    }

private:
    const std::string m_folder;  // with its trailing backslash
    const bool m_removeFolders;
    const size_t m_limit;
    const char* const m_mask;
    std::vector<Listed> m_entries;
};

// The names a listing of `folder` (with its trailing backslash) gives, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const Listed& entry : Collector(folder).List()) names.push_back(entry.name);
    return names;
}

// Everything a file opened to be checked reads, to its end, a few bytes at a time, so that the
// reads go on from where they stopped.
std::string ReadAll(const UniqueFile& file) {
    std::string bytes;
    char buffer[7];
    unsigned long read = 0;
    while (ReadOnce(file, buffer, sizeof buffer, read) && read) bytes.append(buffer, read);
    return bytes;
}

// What a file held open with no sharing refuses, by whatever process: starting it, opening it,
// creating it afresh, opening it to check and deleting it. It is still there to be seen.
void ExpectAHeldFileRefused(const std::string& root, const std::string& name) {
    const std::string file = root + "\\" + name;
    EXPECT_EQ(Start(file), StartOutcome::FileInUse) << "worth trying again";
    EXPECT_FALSE(OpenFileHandle(name.c_str(), /*write=*/false, /*create=*/false).is_valid());
    EXPECT_FALSE(OpenFileHandle(name.c_str(), /*write=*/true, /*create=*/true).is_valid());
    bool absent = true;
    EXPECT_FALSE(OpenFileToCheck(file.c_str(), absent).is_valid());
    EXPECT_FALSE(absent) << "it is there";
    EXPECT_FALSE(DeleteNamedFile(file.c_str()));
    EXPECT_TRUE(EntryExists(file.c_str()));
    EXPECT_TRUE(SearchFinds(name.c_str()));
}

// What a folder held open with no sharing refuses, by whatever process: entering it, listing
// or searching it, holding it and removing it. The files in it can still be asked about one
// by one, and go.
void ExpectAHeldFolderRefused(const std::string& folder) {
    EXPECT_FALSE(SetCurrentFolder(folder.c_str()));
    EXPECT_TRUE(Names(folder + "\\").empty());
    EXPECT_FALSE(SearchFinds((folder + "\\Quorvane.exe").c_str()));
    EXPECT_FALSE(OpenFolderExclusively(folder.c_str()).is_valid());
    EXPECT_TRUE(EntryExists((folder + "\\Quorvane.exe").c_str()));
    EXPECT_FALSE(EntryExists((folder + "\\ssleay32.dll").c_str()));
    EXPECT_TRUE(DeleteNamedFile((folder + "\\Quorvane.exe").c_str()));
    EXPECT_FALSE(RemoveFolder(folder.c_str())) << "held, though empty";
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

// A folder this process holds with no sharing refuses what any holder's does. A current
// directory cannot be held.
void AFolderHeldWithNoSharingCannotBeEntered(ContractWorld& world) {
    const std::string folder = world.Root() + "\\held";
    ASSERT_TRUE(CreatePrivateFolder("held"));
    Write("held\\Quorvane.exe", "MZ");
    {
        const UniqueFile hold = OpenFolderExclusively(folder.c_str());
        ASSERT_TRUE(hold.is_valid());
        ExpectAHeldFolderRefused(folder);
    }
    ASSERT_TRUE(SetCurrentFolder(folder.c_str())) << "released";
    EXPECT_FALSE(OpenFolderExclusively(folder.c_str()).is_valid()) << "the current directory";
    ASSERT_TRUE(SetCurrentFolder(world.Root().c_str()));
    EXPECT_TRUE(RemoveFolder(folder.c_str()));
    EXPECT_FALSE(OpenFolderExclusively(folder.c_str()).is_valid()) << "gone";
}

// A folder another process holds with no sharing (another run's sweep finishing it) refuses
// the same, until that process lets go.
void AFolderHeldElsewhereCannotBeEntered(ContractWorld& world) {
    const std::string folder = world.Root() + "\\held";
    ASSERT_TRUE(CreatePrivateFolder("held"));
    Write("held\\Quorvane.exe", "MZ");
    world.HoldElsewhere("held", Hold::SharingNothing);
    ExpectAHeldFolderRefused(folder);
    world.LetGo();
    EXPECT_TRUE(SetCurrentFolder(folder.c_str()));
    ASSERT_TRUE(SetCurrentFolder(world.Root().c_str()));
    EXPECT_TRUE(RemoveFolder(folder.c_str()));
}

// A folder that is another process's current directory (a program the main program started
// and left running) can be entered, listed and written in, but neither held for deletion nor
// removed until that process lets go.
void AnotherProcesssCurrentDirectoryStays(ContractWorld& world) {
    const std::string folder = world.Root() + "\\left";
    ASSERT_TRUE(CreatePrivateFolder("left"));
    world.HoldElsewhere("left", Hold::AsCurrentDirectory);
    Write("left\\settings.dat");
    EXPECT_EQ(Names(folder + "\\"), std::vector<std::string>{"settings.dat"});
    EXPECT_TRUE(SearchFinds("left\\settings.dat"));
    EXPECT_TRUE(DeleteNamedFile("left\\settings.dat"));
    EXPECT_FALSE(OpenFolderExclusively(folder.c_str()).is_valid());
    EXPECT_FALSE(RemoveFolder(folder.c_str())) << "in use, though empty";
    EXPECT_TRUE(SetCurrentFolder(folder.c_str()));
    ASSERT_TRUE(SetCurrentFolder(world.Root().c_str()));
    world.LetGo();
    EXPECT_TRUE(OpenFolderExclusively(folder.c_str()).is_valid());
    EXPECT_TRUE(RemoveFolder(folder.c_str()));
}

// A file this process has open with no sharing refuses what any holder's does until it is
// closed; then the program starts, and once it has ended it goes.
void AFileOpenWithNoSharingStays(ContractWorld& world) {
    const std::string program = world.Root() + "\\held.exe";
    world.PutProgram("held.exe", true);
    {
        const UniqueFile held = OpenFileHandle("held.exe", /*write=*/false, /*create=*/false);
        ASSERT_TRUE(held.is_valid());
        ExpectAHeldFileRefused(world.Root(), "held.exe");
    }
    EXPECT_EQ(Start(program), StartOutcome::Started);
    EXPECT_TRUE(DeleteNamedFile(program.c_str())) << "the program has ended";
    EXPECT_FALSE(EntryExists(program.c_str()));
    EXPECT_FALSE(DeleteNamedFile(program.c_str())) << "gone";
}

// A file another process holds with no sharing (a scanner looking at the new program) refuses
// the same until it lets go; its attributes still change by name meanwhile.
void AFileHeldElsewhereStays(ContractWorld& world) {
    const std::string program = world.Root() + "\\Quorvane.exe";
    world.PutProgram("Quorvane.exe", true);
    world.HoldElsewhere("Quorvane.exe", Hold::SharingNothing);
    ExpectAHeldFileRefused(world.Root(), "Quorvane.exe");
    world.MakeReadOnly("Quorvane.exe");
    EXPECT_TRUE(ClearReadOnly("Quorvane.exe"));
    world.LetGo();
    EXPECT_EQ(Start(program), StartOutcome::Started);
    EXPECT_TRUE(DeleteNamedFile(program.c_str()));
}

// A file opened to be checked gives its size and its bytes, each read going on from the last,
// and goes when the handle is closed once marked; meanwhile nobody else opens or deletes it.
// A read-only file is refused the mark until its attribute is cleared by name. Only a file
// that is not there is absent: a folder is there, and so is a file in a folder that is not.
void AFileCheckedIsTheFileThatGoes(ContractWorld& world) {
    const std::string root = world.Root();
    Write("libeay32.dll", "this build's bytes");
    Write("ssleay32.dll", "made read-only");
    world.MakeReadOnly("ssleay32.dll");
    ASSERT_TRUE(CreatePrivateFolder("Quorvane.exe"));
    bool absent = true;
    {
        const UniqueFile file = OpenFileToCheck((root + "\\libeay32.dll").c_str(), absent);
        ASSERT_TRUE(file.is_valid());
        EXPECT_FALSE(absent);
        OpenFileFacts facts = {};
        ASSERT_TRUE(ReadOpenFileFacts(file, facts));
        EXPECT_EQ(facts.size, 18u);
        EXPECT_FALSE(facts.reparsePoint);
        EXPECT_EQ(ReadAll(file), "this build's bytes");
        EXPECT_FALSE(OpenFileToCheck("libeay32.dll", absent).is_valid()) << "shared with nobody";
        EXPECT_FALSE(OpenFileHandle("libeay32.dll", /*write=*/false, /*create=*/false).is_valid());
        EXPECT_FALSE(DeleteNamedFile("libeay32.dll"));
        EXPECT_TRUE(DeleteOnClose(file));
    }
    EXPECT_FALSE(EntryExists((root + "\\libeay32.dll").c_str()));
    {
        const UniqueFile file = OpenFileToCheck("ssleay32.dll", absent);
        ASSERT_TRUE(file.is_valid());
        EXPECT_FALSE(DeleteOnClose(file)) << "read-only";
        EXPECT_TRUE(ClearReadOnly("ssleay32.dll"));
        EXPECT_TRUE(DeleteOnClose(file));
    }
    EXPECT_FALSE(EntryExists((root + "\\ssleay32.dll").c_str()));
    const struct {
        const char* name;
        bool absent;
    } refused[] = {{"Quorvane.exe", false}, {"missing.dll", true}, {"missing\\ssleay32.dll", false}};
    for (const auto& row : refused) {
        absent = !row.absent;
        EXPECT_FALSE(OpenFileToCheck(row.name, absent).is_valid()) << row.name;
        EXPECT_EQ(absent, row.absent) << row.name;
    }
}

// The process's own files and folders are its user's; what is not there is nobody's.
void OwnEntriesAreThisUsers(ContractWorld& world) {
    ASSERT_TRUE(CreatePrivateFolder("private"));
    Write("private\\inside.txt");
    EXPECT_TRUE(OwnedByThisUser("private"));
    EXPECT_TRUE(OwnedByThisUser((world.Root() + "\\private\\inside.txt").c_str()));
    EXPECT_TRUE(OwnedByThisUser(world.Root().c_str()));
    EXPECT_FALSE(OwnedByThisUser("missing"));
}

// A listing gives each entry directly in the folder once, but "." and "..", saying whether it
// is a folder, with its last write on the clock that CurrentFileTime reads (file systems keep
// coarse times). The visitor may remove entries meanwhile, and ends the listing when it says so.
void AListingGivesEachEntryOnce(ContractWorld& world) {
    const std::string folder = world.Root() + "\\";
    const FileTime before = CurrentFileTime();
    const FileTime slack = 20000000ULL;  // two seconds
    for (const char* name : {"7c9e6679-7425-40de-944b-e07fc1f90ae7", "b", "d"}) ASSERT_TRUE(CreatePrivateFolder(name));
    Write("c.dll");
    Write("a.txt");
    Write("d\\below.txt");

    const std::vector<Listed> listed = Collector(folder, /*removeFolders=*/true).List();

    const struct {
        const char* name;
        bool folder;
    } expected[] = {{"7c9e6679-7425-40de-944b-e07fc1f90ae7", true}, {"a.txt", false}, {"b", true},
                    {"c.dll", false}, {"d", true}};
    ASSERT_EQ(listed.size(), 5u) << "nothing below, no . or ..";
    for (size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(listed[i].name);
        EXPECT_EQ(listed[i].name, expected[i].name);
        EXPECT_EQ(listed[i].folder, expected[i].folder);
        EXPECT_FALSE(listed[i].reparsePoint);
        EXPECT_GE(listed[i].lastWrite + slack, before);
        EXPECT_LE(listed[i].lastWrite, CurrentFileTime() + slack);
    }
    // The empty folders went during the listing; "d" was not empty.
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"a.txt", "c.dll", "d"}));
    EXPECT_EQ(Collector(folder, false, 1).List().size(), 1u) << "ended by the visitor";
    EXPECT_TRUE(Names(folder + "missing\\").empty());
}

// A mask of the work folders' name form gives the names of that length whose hyphens are where
// the mask has them, without case; the sweep checks each name exactly after.
void AMaskOfTheNameFormGivesNamesOfThatLength(ContractWorld& world) {
    const std::string folder = world.Root() + "\\";
    const char* const given[] = {"7C9E6679-7425-40DE-944B-E07FC1F90AE8", "7c9e6679-7425-40de-944b-e07fc1f90ae7",
                                 "7c9e6679-7425-40de-944b-e07fc1f90agz"};
    const char* const notGiven[] = {"7c9e6679-7425-40de-944b-e07fc1f90ae70", "7c9e6679-7425-40de-944b-e07fc1f90ae7.tmp",
                                    "{7c9e6679-7425-40de-944b-e07fc1f90ae7}", "7c9e6679x7425x40dex944bxe07fc1f90ae9",
                                    "nsA1B2.tmp"};
    for (const char* name : given) ASSERT_TRUE(CreatePrivateFolder(name)) << name;
    for (const char* name : notGiven) Write(name);

    std::vector<std::string> names;
    for (const Listed& entry : Collector(folder, false, ~size_t(0), "????????" "-????" "-????" "-????" "-????????????").List()) {
        names.push_back(entry.name);
    }
    EXPECT_EQ(names, std::vector<std::string>(std::begin(given), std::end(given)));
}

// A new UUID's text is the form the launcher names its work folders by and knows them by.
void AUuidsTextIsTheWorkFolderNameForm(ContractWorld&) {
    Uuid uuid;
    ASSERT_TRUE(GenerateUuid(uuid));
    CString text;
    ASSERT_TRUE(UuidToText(uuid, text));
    EXPECT_EQ(text.GetLength(), kUuidTextLength) << text;
    EXPECT_TRUE(IsWorkFolderName(text)) << text;
}

// The temporary folder's path ends with its backslash, so that a name follows it directly, and
// it names a folder that is there.
void TheTemporaryFolderEndsWithABackslash(ContractWorld&) {
    CString temp;
    ASSERT_TRUE(GetTempFolderPath(temp));
    const std::string path(temp);
    ASSERT_GT(path.size(), 3u);
    EXPECT_EQ(path.back(), '\\');
    EXPECT_NE(path[path.size() - 2], '\\');
    EXPECT_TRUE(EntryExists(path.substr(0, path.size() - 1).c_str()));
    EXPECT_FALSE(OpenFileHandle(path.c_str(), /*write=*/false, /*create=*/false).is_valid()) << "a folder";
}

// The volume of a drive that is there answers; a drive letter with nothing behind it does not.
void OnlyAVolumeThatIsThereAnswers(ContractWorld& world) {
    const std::string root = world.Root().substr(0, 3);  // "C:\"
    EXPECT_TRUE(QueryVolume(root.c_str()));
    EXPECT_FALSE(QueryVolume(root == "Q:\\" ? "R:\\" : "Q:\\"));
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

// A file made as new is made only where nothing of its name is; a name that is taken, by a file
// or a folder, says so, and a name that cannot be made does not.
void ANewFileIsMadeOnlyWhereNothingOfItsNameIs(ContractWorld&) {
    bool exists = true;
    {
        const UniqueFile file = CreateNewFileHandle("new.bin", exists);
        ASSERT_TRUE(file.is_valid());
        EXPECT_FALSE(exists);
        unsigned long written = 0;
        EXPECT_TRUE(WriteOnce(file, "abc", 3, written));
        EXPECT_EQ(written, 3u);
    }
    EXPECT_FALSE(CreateNewFileHandle("new.bin", exists).is_valid());
    EXPECT_TRUE(exists) << "a file";
    ASSERT_TRUE(CreatePrivateFolder("Work"));
    EXPECT_FALSE(CreateNewFileHandle("work", exists).is_valid());
    EXPECT_TRUE(exists) << "a folder";
    EXPECT_FALSE(CreateNewFileHandle("missing\\new.bin", exists).is_valid());
    EXPECT_FALSE(exists) << "in no folder";
    // The file that was there is untouched.
    const UniqueFile file = OpenFileHandle("new.bin", /*write=*/false, /*create=*/false);
    char bytes[8] = {};
    unsigned long read = 0;
    EXPECT_TRUE(ReadOnce(file, bytes, sizeof bytes, read));
    EXPECT_EQ(std::string(bytes, read), "abc");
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
    {"AFolderHeldElsewhereCannotBeEntered", AFolderHeldElsewhereCannotBeEntered},
    {"AnotherProcesssCurrentDirectoryStays", AnotherProcesssCurrentDirectoryStays},
    {"AFileOpenWithNoSharingStays", AFileOpenWithNoSharingStays},
    {"AFileHeldElsewhereStays", AFileHeldElsewhereStays},
    {"AFileCheckedIsTheFileThatGoes", AFileCheckedIsTheFileThatGoes},
    {"OwnEntriesAreThisUsers", OwnEntriesAreThisUsers},
    {"AListingGivesEachEntryOnce", AListingGivesEachEntryOnce},
    {"AMaskOfTheNameFormGivesNamesOfThatLength", AMaskOfTheNameFormGivesNamesOfThatLength},
    {"AUuidsTextIsTheWorkFolderNameForm", AUuidsTextIsTheWorkFolderNameForm},
    {"TheTemporaryFolderEndsWithABackslash", TheTemporaryFolderEndsWithABackslash},
    {"OnlyAVolumeThatIsThereAnswers", OnlyAVolumeThatIsThereAnswers},
    {"OnlyAProgramThatIsThereStarts", OnlyAProgramThatIsThereStarts},
    {"OnlyAnEmptyFolderThatIsNotCurrentGoes", OnlyAnEmptyFolderThatIsNotCurrentGoes},
    {"AReadOnlyFileGoesOnceCleared", AReadOnlyFileGoesOnceCleared},
    {"PathsOver260CharactersAreRefused", PathsOver260CharactersAreRefused},
    {"DriveRelativeNamesResolveAgainstThatDrive", DriveRelativeNamesResolveAgainstThatDrive},
    {"ANewFileIsMadeOnlyWhereNothingOfItsNameIs", ANewFileIsMadeOnlyWhereNothingOfItsNameIs},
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
