#include "work_folder.h"

#include "file_system.h"
#include "uuid.h"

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
