/* The floor: the launcher's job done as directly as Win32 allows, to measure the launcher
   against. No C run-time library and no checks beyond what the job needs: read the own path
   and the temporary folder with the wide calls and take their exact ANSI forms, make a folder
   named by a UUID in the temporary folder that only the current user may use, write the four
   entries of the "BIN" resources, each checked against its XXH32 sum as it is written (the
   launcher checks its payload too), start the main program with the launcher's folder as its
   argument and wait for it, then delete the files and the folder. An entry of up to 1 MiB is
   written with one WriteFile; a larger one is made with CREATE_NEW (no truncation of a file
   that cannot exist yet) and written in pieces, the fastest way found (see bench/README.md).
   It imports the system libraries the launcher imports, so that both pay the same loading. */
#include <windows.h>
#include <objbase.h>
#include <rpc.h>

/* The checksum as the launcher builds it: words read through a packed structure, which under
   -Os is twice as fast as the header's default. */
#define XXH_INLINE_ALL
#define XXH_NO_XXH3
#define XXH_FORCE_MEMORY_ACCESS 1
/* With XXH3 left out, this version of the header still declares XXH3's static functions,
   which the compiler reports at the end of the file: the warning stays off from here on. */
#pragma GCC diagnostic ignored "-Wunused-function"
#include "xxhash.h"

#include "floor_sums.h"
#include "payload_ids.h"

/* Entries up to this size are written with one call. */
#define ONE_CALL_LIMIT (1u << 20)
/* The size of each piece of a larger entry. */
#ifndef FLOOR_PIECE
#define FLOOR_PIECE (256u << 10)
#endif
/* 1: each piece is read from the floor's own file into a buffer and written from there; 0: it
   is written straight from the mapped resource. */
#ifndef FLOOR_READ_PIECES
#define FLOOR_READ_PIECES 1
#endif

/* Longer than any path the ANSI calls below accept. */
#define PATH_CAPACITY 1024


/* What is written, in the launcher's order; the language file's name comes from its entry. */
static const struct {
    WORD id;
    const char *name;
    XXH32_hash_t sum;
} entries[] = {
    {IDR_SSLEAY, "ssleay32.dll", FLOOR_SUM_SSLEAY},
    {IDR_LIBEAY, "libeay32.dll", FLOOR_SUM_LIBEAY},
    {IDR_MAIN_PROGRAM, "Quorvane.exe", FLOOR_SUM_MAIN_PROGRAM},
    {IDR_LANGUAGE_FILE, NULL, FLOOR_SUM_LANGUAGE_FILE},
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
#if FLOOR_READ_PIECES
static BYTE piece[FLOOR_PIECE];
#endif

/* The compiler may call memset for zeroed structures; there is no library to provide it. */
void *memset(void *target, int value, unsigned int count)
{
    volatile unsigned char *byte = target;
    while (count-- > 0)
        *byte++ = (unsigned char)value;
    return target;
}

/* And memcpy, which the checksum's piece by piece state uses. */
void *memcpy(void *target, const void *source, unsigned int count)
{
    unsigned char *to = target;
    const unsigned char *from = source;
    while (count-- > 0)
        *to++ = *from++;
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

#if FLOOR_READ_PIECES
/* The floor's own file, open for reading, with the file pointer at the resource data `bytes`
   (mapped from it); INVALID_HANDLE_VALUE when it cannot be. */
static HANDLE open_at(const void *bytes)
{
    const BYTE *base = (const BYTE *)GetModuleHandleA(NULL);
    const IMAGE_NT_HEADERS *headers = (const IMAGE_NT_HEADERS *)(base + ((const IMAGE_DOS_HEADER *)base)->e_lfanew);
    const IMAGE_SECTION_HEADER *section = IMAGE_FIRST_SECTION(headers);
    DWORD rva = (DWORD)((const BYTE *)bytes - base), i, length;
    HANDLE file;
    for (i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++section)
        if (rva - section->VirtualAddress < section->SizeOfRawData)
            break;
    length = GetModuleFileNameW(NULL, wide, PATH_CAPACITY);
    if (i == headers->FileHeader.NumberOfSections || length == 0 || length >= PATH_CAPACITY)
        return INVALID_HANDLE_VALUE;
    file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE &&
        SetFilePointer(file, rva - section->VirtualAddress + section->PointerToRawData, NULL,
                       FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}
#endif

/* Writes `size` bytes of `bytes` to `file` in pieces, each added to the checksum as it goes. */
static BOOL write_pieces(HANDLE file, const BYTE *bytes, DWORD size, XXH32_state_t *sum)
{
    DWORD done, count, written;
    BOOL ok = TRUE;
#if FLOOR_READ_PIECES
    HANDLE own = open_at(bytes);
    if (own == INVALID_HANDLE_VALUE)
        return FALSE;
#endif
    for (done = 0; ok && done < size; done += count) {
        const BYTE *from = bytes + done;
        count = size - done < FLOOR_PIECE ? size - done : FLOOR_PIECE;
#if FLOOR_READ_PIECES
        ok = ReadFile(own, piece, count, &written, NULL) && written == count;
        from = piece;
#endif
        ok = ok && XXH32_update(sum, from, count) == XXH_OK &&
             WriteFile(file, from, count, &written, NULL) && written == count;
    }
#if FLOOR_READ_PIECES
    CloseHandle(own);
#endif
    return ok;
}

/* Writes one entry to the path at `index` of `paths` and checks its sum: with one WriteFile,
   after the check, up to ONE_CALL_LIMIT; in pieces, checked on the way, above. */
static BOOL write_entry(unsigned int index)
{
    HRSRC found = FindResourceA(NULL, MAKEINTRESOURCEA(entries[index].id), "BIN");
    DWORD size = found ? SizeofResource(NULL, found) : 0;
    const BYTE *bytes = found ? LockResource(LoadResource(NULL, found)) : NULL;
    DWORD written = 0;
    XXH32_state_t sum;
    HANDLE file;
    BOOL ok;
    if (bytes == NULL)
        return FALSE;
    if (size <= ONE_CALL_LIMIT) {
        if (XXH32(bytes, size, 0) != entries[index].sum)
            return FALSE;
        file = CreateFileA(paths[index], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file == INVALID_HANDLE_VALUE)
            return FALSE;
        ok = size == 0 || (WriteFile(file, bytes, size, &written, NULL) && written == size);
        return CloseHandle(file) && ok;
    }
    /* The folder is new, so the name cannot exist; were it there, it would be replaced. */
    file = CreateFileA(paths[index], GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
        file = CreateFileA(paths[index], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    ok = XXH32_reset(&sum, 0) == XXH_OK && write_pieces(file, bytes, size, &sum) &&
         XXH32_digest(&sum) == entries[index].sum;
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
            !append(paths[i], PATH_CAPACITY, "\\") || !append(paths[i], PATH_CAPACITY, name))
            return 3;
        /* A file that was made but failed its write or its check goes too. */
        *written = i + 1;
        if (!write_entry(i))
            return 3;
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
