/* The floor: the launcher's job done as directly as Win32 allows, to measure the launcher
   against. No C run-time library and no checks beyond what the job needs: read the own path
   and the temporary folder with the wide calls and take their exact ANSI forms, make a folder
   named by a UUID in the temporary folder that only the current user may use, write the four
   entries of the "BIN" resources with one WriteFile each, start the main program with the
   launcher's folder as its argument and wait for it, then delete the files and the folder.
   It imports the system libraries the launcher imports, so that both pay the same loading. */
#include <windows.h>
#include <objbase.h>
#include <rpc.h>

#include "payload_ids.h"

/* Longer than any path the ANSI calls below accept. */
#define PATH_CAPACITY 1024


/* What is written, in the launcher's order; the language file's name comes from its entry. */
static const struct {
    WORD id;
    const char *name;
} entries[] = {
    {IDR_SSLEAY, "ssleay32.dll"},
    {IDR_LIBEAY, "libeay32.dll"},
    {IDR_MAIN_PROGRAM, "Quorvane.exe"},
    {IDR_LANGUAGE_FILE, NULL},
};
#define ENTRY_COUNT (sizeof entries / sizeof entries[0])

/* Static, so that no frame needs the run-time library's stack probe; the token's user and the
   ACL as DWORDs, for their alignment. */
static WCHAR wide[PATH_CAPACITY];
static char launcher_folder[PATH_CAPACITY];
static char work_folder[PATH_CAPACITY];
static char paths[ENTRY_COUNT][PATH_CAPACITY];
static char command_line[2 * PATH_CAPACITY];
static DWORD token_user[64];
static DWORD acl_bytes[64];

/* The compiler may call memset for zeroed structures; there is no library to provide it. */
void *memset(void *target, int value, unsigned int count)
{
    volatile unsigned char *byte = target;
    while (count-- > 0)
        *byte++ = (unsigned char)value;
    return target;
}

/* Appends `text` to the text in `buffer`; FALSE when it would not fit. */
static BOOL append(char *buffer, unsigned int capacity, const char *text)
{
    unsigned int length = lstrlenA(buffer);
    while (*text != '\0') {
        if (length + 1 >= capacity)
            return FALSE;
        buffer[length++] = *text++;
    }
    buffer[length] = '\0';
    return TRUE;
}

/* The exact ANSI form of the first `length` wide characters; FALSE when there is none. */
static BOOL to_ansi(int length, char *ansi, int capacity)
{
    BOOL used_default = FALSE;
    int written = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, ansi,
                                      capacity - 1, NULL, &used_default);
    if (written <= 0 || used_default)
        return FALSE;
    ansi[written] = '\0';
    return TRUE;
}

/* The launcher's folder with its trailing backslash, and the temporary folder with its own. */
static BOOL read_folders(char *temp_folder, int capacity)
{
    DWORD length = GetModuleFileNameW(NULL, wide, PATH_CAPACITY);
    DWORD temp_length;
    if (length == 0 || length >= PATH_CAPACITY)
        return FALSE;
    while (length > 0 && wide[length - 1] != L'\\')
        --length;
    if (!to_ansi(length, launcher_folder, PATH_CAPACITY))
        return FALSE;
    temp_length = GetTempPathW(PATH_CAPACITY, wide);
    return temp_length != 0 && temp_length < PATH_CAPACITY && to_ansi(temp_length, temp_folder, capacity);
}

/* A security descriptor whose protected DACL gives the current user alone full control, passed
   on to everything made inside the folder. */
static BOOL owner_only(SECURITY_DESCRIPTOR *descriptor)
{
    HANDLE token;
    DWORD size = 0;
    BOOL ok;
    PSID user;
    PACL acl = (PACL)acl_bytes;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return FALSE;
    ok = GetTokenInformation(token, TokenUser, token_user, sizeof token_user, &size);
    CloseHandle(token);
    if (!ok)
        return FALSE;
    user = ((TOKEN_USER *)token_user)->User.Sid;
    return InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION) &&
           InitializeAcl(acl, sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(user),
                         ACL_REVISION) &&
           AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                 FILE_ALL_ACCESS, user) &&
           SetSecurityDescriptorDacl(descriptor, TRUE, acl, FALSE) &&
           SetSecurityDescriptorControl(descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
}

/* The work folder: a UUID-named folder in the temporary folder, for the current user alone. */
static BOOL make_work_folder(void)
{
    GUID guid;
    RPC_CSTR name = NULL;
    SECURITY_DESCRIPTOR descriptor;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, &descriptor, FALSE};
    BOOL ok;
    if (!read_folders(work_folder, PATH_CAPACITY) || FAILED(CoCreateGuid(&guid)) ||
        UuidToStringA(&guid, &name) != RPC_S_OK)
        return FALSE;
    ok = append(work_folder, PATH_CAPACITY, (const char *)name);
    RpcStringFreeA(&name);
    return ok && owner_only(&descriptor) && CreateDirectoryA(work_folder, &attributes);
}

/* Writes one entry to the path at `index` of `paths`, with one WriteFile. */
static BOOL write_entry(unsigned int index)
{
    HRSRC found = FindResourceA(NULL, MAKEINTRESOURCEA(entries[index].id), "BIN");
    DWORD size = found ? SizeofResource(NULL, found) : 0;
    const void *bytes = found ? LockResource(LoadResource(NULL, found)) : NULL;
    DWORD written = 0;
    HANDLE file;
    BOOL ok;
    if (bytes == NULL)
        return FALSE;
    file = CreateFileA(paths[index], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    ok = size == 0 || (WriteFile(file, bytes, size, &written, NULL) && written == size);
    return CloseHandle(file) && ok;
}

/* The language file's name: the entry's text, NUL included. */
static const char *language_name(void)
{
    HRSRC found = FindResourceA(NULL, MAKEINTRESOURCEA(IDR_LANGUAGE_NAME), "BIN");
    DWORD size = found ? SizeofResource(NULL, found) : 0;
    const char *text = found ? LockResource(LoadResource(NULL, found)) : NULL;
    return text != NULL && size > 1 && text[size - 1] == '\0' ? text : NULL;
}

/* Extracts the entries, runs the main program and waits for it; 0 when it ran. */
static int run(unsigned int *written)
{
    STARTUPINFOA startup = {0};
    PROCESS_INFORMATION process;
    unsigned int i;
    for (i = 0; i < ENTRY_COUNT; ++i) {
        const char *name = entries[i].name ? entries[i].name : language_name();
        if (name == NULL || !append(paths[i], PATH_CAPACITY, work_folder) ||
            !append(paths[i], PATH_CAPACITY, "\\") || !append(paths[i], PATH_CAPACITY, name) ||
            !write_entry(i))
            return 3;
        *written = i + 1;
    }
    if (!append(command_line, sizeof command_line, paths[2]) ||
        !append(command_line, sizeof command_line, " ") ||
        !append(command_line, sizeof command_line, launcher_folder))
        return 4;
    startup.cb = sizeof startup;
    /* It starts in the work folder, as the launcher's main program does. */
    if (!CreateProcessA(paths[2], command_line, NULL, NULL, FALSE, 0, NULL, work_folder, &startup,
                        &process))
        return 5;
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

/* The process entry point. */
void __stdcall FloorStart(void)
{
    unsigned int written = 0, i;
    int status;
    if (!make_work_folder()) {
        MessageBoxA(NULL, "Failed to create the work folder", "Floor", MB_ICONERROR);
        ExitProcess(2);
    }
    status = run(&written);
    if (status != 0)
        MessageBoxA(NULL, "Failed to extract or start the main program", "Floor", MB_ICONERROR);
    for (i = 0; i < written; ++i)
        DeleteFileA(paths[i]);
    RemoveDirectoryA(work_folder);
    ExitProcess(status);
}
