#include "message_box.h"

#include <windows.h>

static_assert(kMessageBoxIconMask == MB_ICONMASK && kMessageBoxIconExclamation == MB_ICONEXCLAMATION,
              "the framework's styles are the system's");

int ShowMessageBox(const char* text, const wchar_t* caption, unsigned type) {
    // The wide call, so that the caption is the file's own name in any code page. The texts
    // are short; one that does not fit is shown empty rather than cut.
    wchar_t wideText[1024];
    if (::MultiByteToWideChar(CP_ACP, 0, text, /*cbMultiByte=*/-1, wideText, sizeof wideText / sizeof wideText[0]) == 0) {
        wideText[0] = L'\0';
    }
    return ::MessageBoxW(/*hWnd=*/nullptr, wideText, caption, type);
}
