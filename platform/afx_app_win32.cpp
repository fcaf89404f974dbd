#include "afx_app.h"

#include <mbctype.h>
#include <windows.h>

namespace {

// Restricts the libraries that this process loads by name to the system folder. A launcher
// often lies in a downloads folder beside files nobody checked; none of them may be loaded
// into it. Child processes keep the default search. Older systems lack the call.
void RestrictLibrarySearch() {
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    FARPROC found = ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories");
    if (!found) return;
    auto setDefaultDllDirectories =
        reinterpret_cast<SetDefaultDllDirectoriesFunction>(reinterpret_cast<void (*)()>(found));
    setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// Runs before any application object exists: first the library search is restricted; then,
// since every text of the run is in the ANSI code page and searches in it must treat
// double-byte characters as one, the run-time library takes that code page.
struct ModuleInit {
    ModuleInit() {
        RestrictLibrarySearch();
        _setmbcp(_MB_CP_ANSI);
    }
};
ModuleInit g_moduleInit __attribute__((init_priority(101)));

}  // namespace

// An exception that escaped every handler must not raise the run-time library's crash dialog.
// Defining this also keeps the demangler of the default handler out of the executable.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
    ::ExitProcess(0);
}
}  // namespace __gnu_cxx

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // A missing disk or an unreadable file must not stop the run with a system dialog.
    ::SetErrorMode(::SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    return AfxWinMain(instance);
}
