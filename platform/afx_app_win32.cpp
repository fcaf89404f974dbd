#include "afx_app.h"

#include <mbctype.h>
#include <windows.h>

#include "library_search.h"

namespace {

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
