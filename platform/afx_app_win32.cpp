#include "afx_app.h"

#include <mbctype.h>
#include <mbstring.h>
#include <stdlib.h>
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

// The executable's path, read once at start-up.
char g_modulePath[MAX_PATH];

// Where the file name begins in `path`: after its last backslash (double-byte aware).
const char* FileNameOf(const char* path) {
    const unsigned char* slash = _mbsrchr(reinterpret_cast<const unsigned char*>(path), '\\');
    return slash ? reinterpret_cast<const char*>(slash + 1) : path;
}

// Where the extension of `fileName` begins (its last dot), or its end when it has none.
const char* ExtensionOf(const char* fileName) {
    const unsigned char* dot = _mbsrchr(reinterpret_cast<const unsigned char*>(fileName), '.');
    return dot ? reinterpret_cast<const char*>(dot) : fileName + lstrlenA(fileName);
}

// Takes the instance, the resource module and the application name. False when the executable's
// path does not fit in MAX_PATH with its NUL: nothing can be derived from a truncated path.
bool AfxWinInit(CWinApp& app, HINSTANCE instance) {
    app.m_hInstance = instance;
    AfxSetResourceHandle(instance);
    DWORD length = ::GetModuleFileNameA(instance, g_modulePath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    const char* fileName = FileNameOf(g_modulePath);
    if (app.m_appName.IsEmpty()) {
        app.m_appName = CString(fileName, static_cast<int>(ExtensionOf(fileName) - fileName));
    }
    return true;
}

// The executable's path without the extension of its file name.
CString PathWithoutExtension() {
    const char* extension = ExtensionOf(FileNameOf(g_modulePath));
    return CString(g_modulePath, static_cast<int>(extension - g_modulePath));
}

// Loads "<path without extension><abbreviation>.dll" for its resources only: as a data file,
// so that no code of a library lying beside the launcher ever runs in this process.
HMODULE LoadLanguageLibrary(const CString& base, const char* abbreviation) {
    CString path = base + abbreviation + ".dll";
    return ::LoadLibraryExA(path, /*hFile=*/nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

}  // namespace

bool CWinApp::InitInstance() {
    const LANGID user = ::GetUserDefaultUILanguage();
    const LANGID system = ::GetSystemDefaultUILanguage();
    const LANGID languages[] = {
        user, MAKELANGID(PRIMARYLANGID(user), SUBLANG_NEUTRAL),
        system, MAKELANGID(PRIMARYLANGID(system), SUBLANG_NEUTRAL),
    };
    const CString base = PathWithoutExtension();
    HMODULE library = nullptr;
    for (LANGID language : languages) {
        char abbreviation[4] = {};
        if (!::GetLocaleInfoA(MAKELCID(language, SORT_DEFAULT), LOCALE_SABBREVLANGNAME,
                              abbreviation, sizeof abbreviation)) {
            continue;
        }
        library = LoadLanguageLibrary(base, abbreviation);
        if (library) break;
    }
    if (!library) library = LoadLanguageLibrary(base, "LOC");
    if (library) {
        m_languageLibrary = library;
        AfxSetResourceHandle(library);
    }
    return true;
}

int CWinApp::ExitInstance() {
    if (m_languageLibrary) {
        AfxSetResourceHandle(m_hInstance);
        ::FreeLibrary(static_cast<HMODULE>(m_languageLibrary));
        m_languageLibrary = nullptr;
    }
    return 0;  // no message was ever fetched, so there is no quit code to give back
}

int CWinApp::DoMessageBox(const char* text, unsigned type, unsigned /*helpId*/) {
    if ((type & MB_ICONMASK) == 0) type |= MB_ICONEXCLAMATION;
    return ::MessageBoxA(/*hWnd=*/nullptr, text, m_appName, type);
}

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
    CWinApp* app = AfxGetApp();
    if (!app) return 0;
    try {
        if (!AfxWinInit(*app, instance)) return 0;
        if (app->InitApplication()) {
            // This framework has no message loop: applications do their work in InitInstance.
            app->InitInstance();
        }
        return app->ExitInstance();
    } catch (...) {
        // Only the framework throws (memory exhausted, say); end quietly like any other run.
        return 0;
    }
}
