/* A program that imports from nosuchlib.dll, which no system has: the loader ends it before
   any of its code runs. */
#include <windows.h>

int NoSuchFunction(void);

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)show;
    return NoSuchFunction();
}
