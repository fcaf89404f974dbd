#include "exact_path_win32.h"

namespace {

bool ToExactAnsi(const wchar_t* text, CString& ansi) {
    // The UTF-8 code page holds every character, and takes neither the flag nor the question.
    const bool utf8 = ::GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* askUsedDefault = utf8 ? nullptr : &usedDefault;
    const int size = ::WideCharToMultiByte(CP_ACP, flags, text, /*cchWideChar=*/-1, nullptr, 0,
                                           /*lpDefaultChar=*/nullptr, askUsedDefault);
    if (size <= 0) return false;
    CString converted;
    char* buffer = converted.GetBufferSetLength(size - 1);
    if (::WideCharToMultiByte(CP_ACP, flags, text, -1, buffer, size, nullptr, askUsedDefault) != size || usedDefault) {
        return false;
    }
    ansi = converted;
    return true;
}

}  // namespace

bool ToExactAnsiPath(const wchar_t* path, CString& ansi) {
    if (ToExactAnsi(path, ansi)) return true;
    wchar_t shortPath[MAX_PATH * 2];
    const DWORD length = ::GetShortPathNameW(path, shortPath, sizeof shortPath / sizeof shortPath[0]);
    if (length == 0 || length >= sizeof shortPath / sizeof shortPath[0]) return false;
    return ToExactAnsi(shortPath, ansi);
}
