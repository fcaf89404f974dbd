#include "executable_path.h"

#include "module.h"
#include "path_limits.h"

namespace {

CString g_path;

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

}  // namespace

bool TakeExecutablePath() {
    g_path = CString();
    return ReadExecutablePath(g_path) && g_path.GetLength() < kMaxPath;
}

CString ExecutableFolder() {
    const int backslash = LastIndexOf(g_path, '\\');
    return backslash < 0 ? g_path : g_path.Left(backslash + 1);
}

CString ExecutableFileName() {
    return g_path.Mid(LastIndexOf(g_path, '\\') + 1);
}

CString ExecutableTitle() {
    const CString fileName = ExecutableFileName();
    const int dot = LastIndexOf(fileName, '.');
    return dot < 0 ? fileName : fileName.Left(dot);
}
