#include "payload_store.h"

#include <string.h>

CString ReadLanguageName() {
    StoreEntry entry = FindEntry(IDR_LANGUAGE_NAME);
    if (!entry) return CString();
    const unsigned long size = EntrySize(entry);
    const char* bytes = static_cast<const char*>(EntryBytes(entry));
    CString name;
    if (bytes && size) {
        const void* nul = memchr(bytes, '\0', size);
        const unsigned long length = nul ? static_cast<unsigned long>(static_cast<const char*>(nul) - bytes) : size;
        name = CString(bytes, static_cast<int>(length));
    }
    ReleaseEntry(entry);
    return name;
}
