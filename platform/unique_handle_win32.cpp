#include "unique_handle.h"

#include <windows.h>

bool CloseOsHandle(void* handle) {
    return ::CloseHandle(handle) != 0;
}
