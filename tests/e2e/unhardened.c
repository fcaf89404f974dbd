/* A program with the default library search, for comparison with the launcher: it loads the
   library named on its command line (if any) and shows a message box. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    (void)instance;
    (void)previous;
    (void)show;
    if (commandLine[0]) LoadLibraryA(commandLine);
    MessageBoxA(NULL, "default library search", "unhardened", MB_OK);
    return 0;
}
