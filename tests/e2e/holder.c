/* Plays a virus scanner that opens a new program file for a moment, allowing no sharing, just
   as the launcher is about to start it.

   holder <temporary folder> <hold ms> <marker file> <language file name> <work folder name form>

   The form is the work folder's name with an x for each lower-case hexadecimal digit, and the
   language file's name the one the build gives it: the tests pass both. It notes the folders
   named in that form in the temporary folder, writes "ready" to the marker file,
   then waits for a new such folder and opens its Quorvane.exe with share mode 0 the moment that
   succeeds: while the launcher writes the file, every open fails with a sharing violation, so
   the first success comes right after the launcher has closed it. The launcher then writes the
   language file and starts the program; a catch counts only while that write is still going on
   (the language file missing or still open for writing), since later the start may already have
   happened. A late catch is let go at once, so that it disturbs the run as little as can be.
   A real catch is held for the given time and closed. The marker file then gets, after "ready",
   the lines "caught=yes|no", "caught_after_ms=<from the folder's appearance to the catch>",
   "held_ms=<how long it was held>", or "caught=no" with "reason=<why>". */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MAX_FOLDERS 4096
#define MAX_NAME 64
#define GIVE_UP_MS 60000

static char known[MAX_FOLDERS][MAX_NAME];
static int known_count;
static const char *form;

static BOOL is_work_folder_name(const char *name)
{
    size_t i;
    if (strlen(name) != strlen(form))
        return FALSE;
    for (i = 0; name[i] != '\0'; ++i) {
        char c = name[i];
        if (form[i] == 'x' ? !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) : c != form[i])
            return FALSE;
    }
    return TRUE;
}

static BOOL is_known(const char *name)
{
    int i;
    for (i = 0; i < known_count; ++i)
        if (strcmp(known[i], name) == 0)
            return TRUE;
    return FALSE;
}

/* Notes every folder named in the form when `note` is set; otherwise copies the first one not noted
   before to `found` and says whether there was one. */
static BOOL scan(const char *temp, BOOL note, char *found)
{
    char pattern[MAX_PATH];
    WIN32_FIND_DATAA entry;
    HANDLE search;
    BOOL have = FALSE;
    snprintf(pattern, sizeof pattern, "%s\\*", temp);
    search = FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE)
        return FALSE;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !is_work_folder_name(entry.cFileName))
            continue;
        if (note) {
            if (known_count < MAX_FOLDERS)
                strcpy(known[known_count++], entry.cFileName);
        } else if (!is_known(entry.cFileName)) {
            strcpy(found, entry.cFileName);
            have = TRUE;
        }
    } while (!have && FindNextFileA(search, &entry));
    FindClose(search);
    return have;
}

static void write_marker(const char *marker, const char *text)
{
    HANDLE file = CreateFileA(marker, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written;
    if (file == INVALID_HANDLE_VALUE)
        exit(2);
    WriteFile(file, text, (DWORD)strlen(text), &written, NULL);
    CloseHandle(file);
}

/* Whether the launcher is still before its write of the language file's last byte: the file is
   not there yet, or another handle still writes it. Read sharing lets the main program read it
   even in the instant this handle is open. */
static BOOL language_file_unfinished(const char *path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return FALSE;
    }
    return error == ERROR_SHARING_VIOLATION || error == ERROR_FILE_NOT_FOUND;
}

int main(int argc, char **argv)
{
    const char *temp, *marker, *language;
    char folder[MAX_NAME], program[MAX_PATH], language_path[MAX_PATH], line[128];
    DWORD hold_ms, start, appeared, caught;
    HANDLE file = INVALID_HANDLE_VALUE;

    if (argc != 6 || strlen(argv[5]) >= MAX_NAME) {
        fprintf(stderr, "usage: holder <temporary folder> <hold ms> <marker file> <language file name> "
                        "<work folder name form>\n");
        return 2;
    }
    temp = argv[1];
    hold_ms = (DWORD)strtoul(argv[2], NULL, 10);
    marker = argv[3];
    language = argv[4];
    form = argv[5];

    scan(temp, TRUE, NULL);
    write_marker(marker, "ready\r\n");

    /* Poll without pauses: the launcher may need only milliseconds for the rest of its work. */
    start = GetTickCount();
    while (!scan(temp, FALSE, folder)) {
        if (GetTickCount() - start > GIVE_UP_MS) {
            write_marker(marker, "caught=no\r\nreason=no new work folder\r\n");
            return 0;
        }
    }
    appeared = GetTickCount();
    snprintf(program, sizeof program, "%s\\%s\\Quorvane.exe", temp, folder);
    snprintf(language_path, sizeof language_path, "%s\\%s\\%s", temp, folder, language);
    for (;;) {
        file = CreateFileA(program, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
        if (file != INVALID_HANDLE_VALUE)
            break;
        if (GetLastError() == ERROR_PATH_NOT_FOUND) {
            write_marker(marker, "caught=no\r\nreason=the work folder went\r\n");
            return 0;
        }
        if (GetTickCount() - appeared > GIVE_UP_MS) {
            write_marker(marker, "caught=no\r\nreason=never opened\r\n");
            return 0;
        }
    }
    caught = GetTickCount();
    if (!language_file_unfinished(language_path)) {
        CloseHandle(file);
        write_marker(marker, "caught=no\r\nreason=opened after the language file was written\r\n");
        return 0;
    }
    Sleep(hold_ms);
    CloseHandle(file);
    snprintf(line, sizeof line, "caught=yes\r\ncaught_after_ms=%lu\r\nheld_ms=%lu\r\n",
             (unsigned long)(caught - appeared), (unsigned long)(GetTickCount() - caught));
    write_marker(marker, line);
    return 0;
}
