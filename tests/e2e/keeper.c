/* Keeps a test prefix's Wine session up between the tests' runs.

   keeper <marker file>

   Wine starts its own processes (its services and the desktop) with the first program of a
   session and ends them about a second after the last one has ended. Started by a launcher
   run, they would inherit that run's output, so a test would wait for that second, and more,
   before it sees the run's output end; and every run would start them again. The keeper is
   that first program instead: it starts them, with nothing to inherit but its own (null)
   output, writes the marker file once the desktop is up and stays until its input is closed. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE marker;
    char byte;
    DWORD read;
    (void)instance;
    (void)previous;
    (void)show;
    /* Returns once the desktop process has made the desktop window. */
    GetDesktopWindow();
    marker = CreateFileA(commandLine, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         NULL);
    if (marker == INVALID_HANDLE_VALUE)
        return 1;
    CloseHandle(marker);
    while (ReadFile(input, &byte, 1, &read, NULL) && read > 0) {
    }
    return 0;
}
