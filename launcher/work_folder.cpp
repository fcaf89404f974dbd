#include "work_folder.h"

#include <string.h>

#include "file_system.h"
#include "uuid.h"

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

// In pieces, so that no "??-" is read as a trigraph.
const char kWorkFolderMask[] = "????????" "-????" "-????" "-????" "-????????????";

bool IsWorkFolderName(const char* name) {
    if (strlen(name) != static_cast<size_t>(kUuidTextLength)) return false;
    for (int i = 0; i < kUuidTextLength; ++i) {
        const bool hyphenHere = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenHere ? name[i] != '-' : !IsHexDigit(name[i])) return false;
    }
    return true;
}

bool CreateUniqueName(CString& name) {
    Uuid uuid;
    if (!GenerateUuid(uuid)) return false;
    return UuidToText(uuid, name);
}

WorkFolder MakeWorkFolder() {
    WorkFolder work;
    CString name;
    if (!CreateUniqueName(name)) return work;
    if (!GetTempFolderPath(work.tempFolder)) {
        work.tempFolder = CString();
        return work;
    }
    if (!SetCurrentFolder(work.tempFolder)) return work;
    // Created by its bare name, so the folder lands in the temporary folder just made current;
    // only this user may enter it, so nobody can plant a library in it before ours is written.
    if (!CreatePrivateFolder(name)) return work;
    const CString path = work.tempFolder + name;
    if (!SetCurrentFolder(path)) {
        // The folder calls have limits of their own: under Wine a folder whose path is too long
        // to be the current directory can still be created. It is empty and this run's own.
        RemoveFolder(name);
        return work;
    }
    work.path = path;
    return work;
}
