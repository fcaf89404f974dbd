#include "module.h"

#include <mbctype.h>
#include <windows.h>

#include "path_limits.h"

CString ReadExecutablePath() {
    // Room for more than the limit, so that a path beyond it is seen whole and refused.
    char path[2 * kMaxPath];
    const DWORD length = ::GetModuleFileNameA(/*hModule=*/nullptr, path, sizeof path);
    return CString(path, static_cast<int>(length));
}

bool IsLeadByte(unsigned char byte) {
    // The start-up set the run-time library's multibyte code page to the ANSI code page.
    return _ismbblead(byte) != 0;
}

namespace {

// Loaded as a data file, so that no code of a library lying beside the launcher ever runs in
// this process.
HMODULE LoadAsData(const char* base, const char* abbreviation) {
    CString path = CString(base) + abbreviation + ".dll";
    return ::LoadLibraryExA(path, /*hFile=*/nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

}  // namespace

void* LoadLanguageLibrary(const char* base) {
    const LANGID user = ::GetUserDefaultUILanguage();
    const LANGID system = ::GetSystemDefaultUILanguage();
    const LANGID languages[] = {
        user, MAKELANGID(PRIMARYLANGID(user), SUBLANG_NEUTRAL),
        system, MAKELANGID(PRIMARYLANGID(system), SUBLANG_NEUTRAL),
    };
    for (LANGID language : languages) {
        char abbreviation[4] = {};
        if (!::GetLocaleInfoA(MAKELCID(language, SORT_DEFAULT), LOCALE_SABBREVLANGNAME,
                              abbreviation, sizeof abbreviation)) {
            continue;
        }
        if (HMODULE library = LoadAsData(base, abbreviation)) return library;
    }
    return LoadAsData(base, "LOC");
}

void FreeLanguageLibrary(void* library) {
    ::FreeLibrary(static_cast<HMODULE>(library));
}
