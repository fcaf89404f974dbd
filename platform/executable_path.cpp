#include "executable_path.h"

#include <stdlib.h>

#include "code_page.h"
#include "module.h"
#include "path_limits.h"

namespace {

// The longest path the system gives, in characters, with its NUL.
const unsigned kMaxWidePath = 32768;

CString g_path;
wchar_t* g_widePath = nullptr;  // taken from the heap: a static buffer this size would be in the file
const wchar_t* g_title = L"";

// The index of the last `wanted` in `text` that is a character of its own, or -1.
int LastIndexOf(const CString& text, char wanted) {
    const char* bytes = text;
    const int length = text.GetLength();
    int last = -1;
    for (int i = 0, step = 1; i < length; i += step) {
        step = CharacterBytes(bytes, i, length);
        if (step == 1 && bytes[i] == wanted) last = i;
    }
    return last;
}

// Cuts the wide path down to its file name without extension, in place.
const wchar_t* TitleOf(wchar_t* path) {
    wchar_t* name = path;
    wchar_t* dot = nullptr;
    for (wchar_t* c = path; *c; ++c) {
        if (*c == L'\\') {
            name = c + 1;
            dot = nullptr;
        } else if (*c == L'.') {
            dot = c;
        }
    }
    if (dot) *dot = L'\0';
    return name;
}

}  // namespace

bool TakeExecutablePath() {
    g_path = CString();
    g_title = L"";
    free(g_widePath);
    g_widePath = static_cast<wchar_t*>(malloc(kMaxWidePath * sizeof(wchar_t)));
    if (!g_widePath || !ReadModuleFileName(g_widePath, kMaxWidePath)) return false;
    CString path;
    const bool exact = ExecutablePathInAnsi(g_widePath, path) && path.GetLength() < kMaxPath;
    g_title = TitleOf(g_widePath);
    if (exact) g_path = path;
    return exact;
}

CString GetLauncherFolder() {
    const int backslash = LastIndexOf(g_path, '\\');
    return backslash < 0 ? g_path : g_path.Left(backslash + 1);
}

const wchar_t* ExecutableTitle() {
    return g_title;
}
