/* Holds a file or a folder open as another process would, for the platform contract's cases.

   contract_holder <ready event> <let-go event> nothing <path>   opens it, sharing nothing
   contract_holder <ready event> <let-go event> current <path>   makes it its current directory

   The events are inherited handles, given by value. It signals the first once it holds the
   entry and lets go when the second is signalled, or after a minute, so that a test program
   that died holds nothing up; it ends with status 2, unsignalled, when it cannot hold it. */
#include <windows.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv)
{
    HANDLE ready, let_go, held = INVALID_HANDLE_VALUE;
    if (argc != 5)
        return 2;
    ready = (HANDLE)(UINT_PTR)strtoul(argv[1], NULL, 10);
    let_go = (HANDLE)(UINT_PTR)strtoul(argv[2], NULL, 10);
    if (strcmp(argv[3], "current") == 0) {
        if (!SetCurrentDirectoryA(argv[4]))
            return 2;
    } else {
        held = CreateFileA(argv[4], GENERIC_READ, /*dwShareMode=*/0, NULL, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, /* a folder opens too */ NULL);
        if (held == INVALID_HANDLE_VALUE)
            return 2;
    }
    SetEvent(ready);
    WaitForSingleObject(let_go, 60000);
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    return 0;
}
