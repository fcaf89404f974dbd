#include "work_folder.h"

#include "file_system.h"
#include "uuid.h"

bool CreateUniqueName(CString& name) {
    Uuid uuid;
    if (!GenerateUuid(uuid)) return false;
    return UuidToText(uuid, name);
}

CString MakeWorkFolder() {
    CString name;
    if (!CreateUniqueName(name)) return CString();
    CString tempFolder;
    if (!GetTempFolderPath(tempFolder)) return CString();
    if (!SetCurrentFolder(tempFolder)) return CString();
    // Created by its bare name, so the folder lands in the temporary folder just made current;
    // only this user may enter it, so nobody can plant a library in it before ours is written.
    if (!CreatePrivateFolder(name)) return CString();
    CString workFolder = tempFolder + name;
    if (!SetCurrentFolder(workFolder)) {
        // The folder calls have limits of their own: under Wine a folder whose path is too long
        // to be the current directory can still be created. It is empty and this run's own.
        RemoveFolder(name);
        return CString();
    }
    return workFolder;
}
