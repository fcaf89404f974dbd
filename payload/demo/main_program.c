/* The demo main program. Run by a person through the launcher, it shows in a message box what
   it found at start-up. Run by the end-to-end tests it is their probe: environment variables
   make it write that report to a file instead and then act on its work folder the way a real
   main program might (delete or add files, keep a file busy, leave a process behind, exit
   late or with a given status, make a file read-only, move to another current directory).
   Anything unset or malformed is simply not requested.

   The switches, all QUORVANE_PROBE_*: REPORT=<file> (write the report there), ECHO=<text>
   (copied into the report), DELETE=<name>, READ_ONLY=<name>, LITTER=1 (leave a file and a
   folder), HOLD=<name> with HOLD_MS (keep it open past the probe's end, then write MARKER
   if given), SPAWN_MS with MARKER
   (start a helper that outlives the probe, then writes the marker), SPAWN_HERE=1 (that helper
   keeps the work folder as its current directory), HELPER=<program> (the helper's file),
   HELPER_WAIT_FOR=<file> (the helper of HOLD or SPAWN stays, after its time, until that file
   exists), CHDIR=<folder> (leave the work folder for that one once done with it), WAIT_FOR=<file> (stay
   until that file exists: a test releases the probe the moment it has looked, with no fixed
   wait), STAY_MS, EXIT. */
#include <windows.h>
#include <sddl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "demo_libraries.h"

#define PATH_CAPACITY (MAX_PATH * 4)

/* The probe starts a copy of itself with this switch for the work that has to outlive it. */
#define HELPER_SWITCH "--probe-sleep"

#define REPORT_CAPTION "Quorvane (demo)"
#define LITTER_FILE "probe-extra.txt"
#define LITTER_FOLDER "probe-extra-folder"
#define LITTER_FOLDER_FILE LITTER_FOLDER "\\inside.txt"

/* A growing text. Short of memory it keeps what it has: the report is then incomplete, which
   a test notices, rather than the probe failing. */
struct text {
    char *data;
    size_t length;
    size_t capacity;
};

static void append(struct text *text, const char *part)
{
    size_t length = strlen(part);
    if (text->length + length + 1 > text->capacity) {
        size_t capacity = (text->length + length + 1) * 2;
        char *data = realloc(text->data, capacity);
        if (data == NULL)
            return;
        text->data = data;
        text->capacity = capacity;
    }
    memcpy(text->data + text->length, part, length + 1);
    text->length += length;
}

static void append_line(struct text *text, const char *key, const char *value)
{
    append(text, key);
    append(text, "=");
    append(text, value);
    append(text, "\r\n");
}

/* The value of an environment variable, to be freed; NULL when it is unset. */
static char *environment_value(const char *name)
{
    DWORD size = GetEnvironmentVariableA(name, NULL, 0);
    char *value;
    DWORD length;
    if (size == 0)
        return NULL;
    value = malloc(size);
    if (value == NULL)
        return NULL;
    /* An empty value gives 0 as well, but without setting the error. */
    SetLastError(ERROR_SUCCESS);
    length = GetEnvironmentVariableA(name, value, size);
    if (length >= size || (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)) {
        free(value);
        return NULL;
    }
    value[length] = '\0';
    return value;
}

/* A decimal number in 0..4294967295, without sign or spaces. */
static BOOL parse_number(const char *text, DWORD *number)
{
    unsigned long long value = 0;
    if (text == NULL || *text == '\0')
        return FALSE;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9')
            return FALSE;
        value = value * 10 + (unsigned)(*text - '0');
        if (value > 0xFFFFFFFFull)
            return FALSE;
    }
    *number = (DWORD)value;
    return TRUE;
}

static BOOL number_variable(const char *name, DWORD *number)
{
    char *value = environment_value(name);
    BOOL valid = parse_number(value, number);
    free(value);
    return valid;
}

/* A file name in the current directory (the work folder): anything with a path in it is
   refused, so the probe never touches files elsewhere. */
static char *bare_name_variable(const char *name)
{
    char *value = environment_value(name);
    if (value != NULL && (value[0] == '\0' || strpbrk(value, "\\/:\"") != NULL
                          || strcmp(value, ".") == 0 || strcmp(value, "..") == 0)) {
        free(value);
        value = NULL;
    }
    return value;
}

/* Length of the folder part of a path, its last backslash included; 0 when it has none. */
static size_t folder_length(const char *path)
{
    const char *backslash = strrchr(path, '\\');
    return backslash == NULL ? 0 : (size_t)(backslash - path) + 1;
}

/* The file of a loaded module, or "" (a truncated path would be misleading). */
static const char *module_file(HMODULE module, char *buffer, DWORD size)
{
    DWORD length = GetModuleFileNameA(module, buffer, size);
    if (length == 0 || length >= size)
        buffer[0] = '\0';
    return buffer;
}

/* The path of a library the probe imports; GetModuleFileNameA(NULL) would name the probe. */
static const char *library_file(const char *name, char *buffer, DWORD size)
{
    HMODULE module = GetModuleHandleA(name);
    buffer[0] = '\0';
    return module == NULL ? buffer : module_file(module, buffer, size);
}

/* The first *.ini beside the probe, and the Language value of its [Info] section. */
static void read_language(const char *module_path, char *file_name, size_t name_size,
                          char *language, DWORD language_size)
{
    char path[PATH_CAPACITY];
    size_t folder = folder_length(module_path);
    WIN32_FIND_DATAA found;
    HANDLE search;
    BOOL have_file = FALSE;

    file_name[0] = '\0';
    language[0] = '\0';
    if (folder == 0 || folder + sizeof "*.ini" > sizeof path)
        return;
    memcpy(path, module_path, folder);
    strcpy(path + folder, "*.ini");
    search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        have_file = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    } while (!have_file && FindNextFileA(search, &found));
    FindClose(search);
    if (!have_file || strlen(found.cFileName) >= name_size
        || folder + strlen(found.cFileName) >= sizeof path)
        return;
    strcpy(file_name, found.cFileName);
    strcpy(path + folder, found.cFileName);
    GetPrivateProfileStringA("Info", "Language", "", language, language_size, path);
}

/* The SIDs that the current directory's DACL grants anything to, as the system reads it back,
   separated by blanks: who else could open the work folder. */
static void folder_access(struct text *report)
{
    char descriptor[4096];
    DWORD size = 0, i;
    BOOL present = FALSE, defaulted = FALSE;
    ACL *acl = NULL;
    struct text sids = { NULL, 0, 0 };

    if (GetFileSecurityA(".", DACL_SECURITY_INFORMATION, descriptor, sizeof descriptor, &size)
        && GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) && present && acl != NULL) {
        for (i = 0; i < acl->AceCount; ++i) {
            void *ace = NULL;
            char *text = NULL;
            if (!GetAce(acl, i, &ace) || ((ACE_HEADER *)ace)->AceType != ACCESS_ALLOWED_ACE_TYPE
                || ((ACCESS_ALLOWED_ACE *)ace)->Mask == 0)
                continue;
            if (ConvertSidToStringSidA(&((ACCESS_ALLOWED_ACE *)ace)->SidStart, &text)) {
                if (sids.length > 0)
                    append(&sids, " ");
                append(&sids, text);
                LocalFree(text);
            }
        }
    }
    append_line(report, "folder_access", sids.data != NULL ? sids.data : "");
    free(sids.data);
}

static void gather_report(struct text *report, UINT error_mode)
{
    char module_path[PATH_CAPACITY];
    char buffer[PATH_CAPACITY];
    char language_file[MAX_PATH];
    char number[16];
    char *echo;
    DWORD length;

    append_line(report, "command_line", GetCommandLineA());
    length = GetCurrentDirectoryA(sizeof buffer, buffer);
    append_line(report, "current_directory", length > 0 && length < sizeof buffer ? buffer : "");
    append_line(report, "module_path", module_file(NULL, module_path, sizeof module_path));
    echo = environment_value("QUORVANE_PROBE_ECHO");
    append_line(report, "echo", echo != NULL ? echo : "");
    free(echo);
    snprintf(number, sizeof number, "0x%04X", error_mode);
    append_line(report, "error_mode", number);

    /* Calling the imports keeps them: the loader then has to find both libraries. */
    if (demo_libeay_marker() == DEMO_LIBEAY_MARKER)
        append_line(report, "libeay32", library_file("libeay32.dll", buffer, sizeof buffer));
    else
        append_line(report, "libeay32", "");
    if (demo_ssleay_marker() == DEMO_SSLEAY_MARKER)
        append_line(report, "ssleay32", library_file("ssleay32.dll", buffer, sizeof buffer));
    else
        append_line(report, "ssleay32", "");

    read_language(module_path, language_file, sizeof language_file, buffer, sizeof buffer);
    append_line(report, "language", buffer);
    append_line(report, "language_file", language_file);
    snprintf(number, sizeof number, "%lu", GetCurrentProcessId());
    append_line(report, "pid", number);
    folder_access(report);
}

static void write_file(const char *path, const char *data, size_t length)
{
    DWORD written;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return;
    WriteFile(file, data, (DWORD)length, &written, NULL);
    CloseHandle(file);
}

/* The report appears whole: whoever waits for it may read it as soon as it exists. It is
   written beside its place and then renamed there; where that cannot be, it is written in
   place. */
static void write_report(const char *path, const char *data, size_t length)
{
    static const char suffix[] = ".part";
    size_t path_length = strlen(path);
    char *part = malloc(path_length + sizeof suffix);
    if (part != NULL) {
        memcpy(part, path, path_length);
        memcpy(part + path_length, suffix, sizeof suffix);
        write_file(part, data, length);
        if (MoveFileExA(part, path, MOVEFILE_REPLACE_EXISTING)) {
            free(part);
            return;
        }
        DeleteFileA(part);
        free(part);
    }
    write_file(path, data, length);
}

/* Returns once `path` exists, or after ten minutes: a test that never releases the probe
   fails by its own time-out, not by a probe that never ends. */
static void wait_for_file(const char *path)
{
    DWORD waited;
    for (waited = 0; waited < 600000; waited += 20) {
        if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
            return;
        Sleep(20);
    }
}

/* Helper mode: sleep, then stay until the release file exists if one was named, then write
   the marker file if one was named. */
static int run_helper(int argc, char **argv)
{
    static const char done[] = "done\r\n";
    char *release;
    DWORD ms;
    if (!parse_number(argv[2], &ms))
        return 1;
    Sleep(ms);
    /* Inherited from the probe. */
    release = environment_value("QUORVANE_PROBE_HELPER_WAIT_FOR");
    if (release != NULL && release[0] != '\0')
        wait_for_file(release);
    free(release);
    if (argc >= 4 && argv[3][0] != '\0')
        write_file(argv[3], done, sizeof done - 1);
    return 0;
}

/* Starts the helper, which sleeps `ms` and then writes `marker` (if not NULL), and does not
   wait for it. The helper is the build tree's copy of this program when the tests name one:
   running this very file from the work folder would keep it busy. With `inherit` the helper
   takes over the probe's inheritable handles, of which there is only the held file's. With
   `here` it keeps the probe's current directory (the work folder) as its own, as a program
   started by the main program often does, which keeps that folder from being removed until it
   ends. */
static void start_helper(DWORD ms, const char *marker, BOOL inherit, BOOL here)
{
    char helper[PATH_CAPACITY];
    char folder[PATH_CAPACITY];
    char *configured = environment_value("QUORVANE_PROBE_HELPER");
    char *command_line;
    size_t command_size, length;
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    BOOL started;

    if (configured != NULL && configured[0] != '\0') {
        DWORD full = GetFullPathNameA(configured, sizeof helper, helper, NULL);
        if (full == 0 || full >= sizeof helper)
            helper[0] = '\0';
    } else {
        module_file(NULL, helper, sizeof helper);
    }
    free(configured);
    length = folder_length(helper);
    if (length == 0 || strchr(helper, '"') != NULL)
        return;
    /* "C:\" keeps its backslash; any other folder loses it. */
    memcpy(folder, helper, length);
    folder[length > 3 ? length - 1 : length] = '\0';

    if (marker != NULL && strchr(marker, '"') != NULL)
        marker = NULL;
    command_size = strlen(helper) + (marker != NULL ? strlen(marker) : 0) + 64;
    command_line = malloc(command_size);
    if (command_line == NULL)
        return;
    if (marker != NULL)
        snprintf(command_line, command_size, "\"%s\" " HELPER_SWITCH " %lu \"%s\"", helper, ms,
                 marker);
    else
        snprintf(command_line, command_size, "\"%s\" " HELPER_SWITCH " %lu", helper, ms);

    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    started = CreateProcessA(
        helper,       /* exactly this file, no search along the path */
        command_line, /* writable, as CreateProcessA may change it */
        NULL, NULL,   /* default security for the process and its thread */
        inherit,      /* only to pass on the held file's handle */
        0,            /* no creation flags: it has no window and no console to show */
        NULL,         /* the probe's own environment */
        here ? NULL : folder, /* not the work folder unless asked: a process inside it keeps
                                 it from being removed */
        &startup, &process);
    free(command_line);
    if (started) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

/* Keeps `name` open after the probe has ended, for `ms`: the helper inherits the handle and
   holds it while it sleeps. Opening before starting the helper leaves no gap between the
   probe's exit and the helper taking over. */
static void hold_file(const char *name, DWORD ms, const char *marker)
{
    SECURITY_ATTRIBUTES inheritable = { sizeof inheritable, NULL, TRUE };
    HANDLE file = CreateFileA(
        name,
        GENERIC_READ,
        FILE_SHARE_READ, /* no FILE_SHARE_DELETE: deleting it fails with a sharing violation */
        &inheritable,    /* the one inheritable handle, for the helper */
        OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL,
        NULL);
    if (file == INVALID_HANDLE_VALUE)
        return;
    start_helper(ms, marker, TRUE, FALSE);
    CloseHandle(file);
}

static void leave_litter(void)
{
    static const char note[] = "left behind by the demo main program\r\n";
    write_file(LITTER_FILE, note, sizeof note - 1);
    CreateDirectoryA(LITTER_FOLDER, NULL);
    write_file(LITTER_FOLDER_FILE, note, sizeof note - 1);
}

int main(int argc, char **argv)
{
    struct text report = { NULL, 0, 0 };
    char *report_path, *name, *marker;
    UINT error_mode;
    DWORD number, flag, exit_status = 0;
    BOOL here;

    if (argc >= 3 && strcmp(argv[1], HELPER_SWITCH) == 0)
        return run_helper(argc, argv);

    /* The mode the launcher passed on; SetErrorMode is the only way to read it on every
       version, and it is put back at once. */
    error_mode = SetErrorMode(0);
    SetErrorMode(error_mode);

    gather_report(&report, error_mode);
    report_path = environment_value("QUORVANE_PROBE_REPORT");
    if (report_path != NULL && report_path[0] != '\0')
        write_report(report_path, report.data != NULL ? report.data : "", report.length);
    else
        MessageBoxA(NULL, report.data != NULL ? report.data : "", REPORT_CAPTION,
                    MB_OK | MB_ICONINFORMATION);
    free(report_path);
    free(report.data);

    name = bare_name_variable("QUORVANE_PROBE_DELETE");
    if (name != NULL)
        DeleteFileA(name);
    free(name);

    if (number_variable("QUORVANE_PROBE_LITTER", &number) && number == 1)
        leave_litter();

    name = bare_name_variable("QUORVANE_PROBE_READ_ONLY");
    if (name != NULL)
        SetFileAttributesA(name, FILE_ATTRIBUTE_READONLY);
    free(name);

    marker = environment_value("QUORVANE_PROBE_MARKER");
    if (marker != NULL && marker[0] == '\0') {
        free(marker);
        marker = NULL;
    }
    name = bare_name_variable("QUORVANE_PROBE_HOLD");
    if (name != NULL && number_variable("QUORVANE_PROBE_HOLD_MS", &number))
        hold_file(name, number, marker);
    free(name);

    if (number_variable("QUORVANE_PROBE_SPAWN_MS", &number)) {
        here = number_variable("QUORVANE_PROBE_SPAWN_HERE", &flag) && flag == 1;
        start_helper(number, marker, FALSE, here);
    }
    free(marker);

    /* Last of all the work folder's actions, which name their files relative to it: from here
       on the probe (still running, if it stays) no longer holds the work folder as its current
       directory, as a program that moved on to the user's documents would not. */
    name = environment_value("QUORVANE_PROBE_CHDIR");
    if (name != NULL && name[0] != '\0')
        SetCurrentDirectoryA(name);
    free(name);

    name = environment_value("QUORVANE_PROBE_WAIT_FOR");
    if (name != NULL && name[0] != '\0')
        wait_for_file(name);
    free(name);

    if (number_variable("QUORVANE_PROBE_STAY_MS", &number))
        Sleep(number);

    number_variable("QUORVANE_PROBE_EXIT", &exit_status);
    return (int)exit_status;
}
