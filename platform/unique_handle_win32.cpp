#include "unique_handle.h"

#include <windows.h>

void CloseOsHandle(void* handle) {
    ::CloseHandle(handle);
}
