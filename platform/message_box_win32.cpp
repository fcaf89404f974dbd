#include "message_box.h"

#include <windows.h>

static_assert(kMessageBoxIconMask == MB_ICONMASK && kMessageBoxIconExclamation == MB_ICONEXCLAMATION,
              "the framework's styles are the system's");

int ShowMessageBox(const char* text, const char* caption, unsigned type) {
    return ::MessageBoxA(/*hWnd=*/nullptr, text, caption, type);
}
