/* bench_writer <file> <bytes>: writes <bytes> bytes of a pattern from memory into a new <file>
   with one WriteFile, the least any extraction of that many bytes can cost. A GUI program, like
   the launcher, so that Wine starts no console for it. */
#include <windows.h>
#include <stdlib.h>
#include <string.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show)
{
    HANDLE file;
    unsigned char *buffer;
    unsigned long size;
    DWORD written = 0;
    BOOL ok;

    (void)instance;
    (void)previous;
    (void)command_line;
    (void)show;
    if (__argc != 3)
        return 2;
    size = strtoul(__argv[2], NULL, 10);
    buffer = HeapAlloc(GetProcessHeap(), 0, size != 0 ? size : 1);
    if (buffer == NULL)
        return 3;
    /* Not zeros, and every page touched: the bytes are really in memory, as the launcher's
       resource bytes are. memset, because a slow fill would flatter the launcher. */
    memset(buffer, 0xA5, size);
    file = CreateFileA(__argv[1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 4;
    ok = WriteFile(file, buffer, size, &written, NULL) && written == size;
    CloseHandle(file);
    return ok ? 0 : 5;
}
