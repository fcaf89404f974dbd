#include "payload_store.h"

#include <windows.h>

#include "afx_app.h"

namespace {

HMODULE g_storeModule = nullptr;

// Every lookup of a run goes to the module that was current before the first one.
HMODULE StoreModule() {
    if (!g_storeModule) g_storeModule = static_cast<HMODULE>(AfxGetResourceHandle());
    return g_storeModule;
}

}  // namespace

StoreEntry FindEntry(unsigned short id) {
    StoreEntry entry;
    entry.found = ::FindResourceA(StoreModule(), MAKEINTRESOURCEA(id), "BIN");
    return entry;
}

unsigned long EntrySize(const StoreEntry& entry) {
    return ::SizeofResource(StoreModule(), static_cast<HRSRC>(const_cast<void*>(entry.found)));
}

const void* EntryBytes(StoreEntry& entry) {
    if (!entry.loaded) {
        entry.loaded = ::LoadResource(StoreModule(), static_cast<HRSRC>(const_cast<void*>(entry.found)));
    }
    return entry.loaded;
}

void ReleaseEntry(StoreEntry& entry) {
    if (entry.loaded) ::FreeResource(static_cast<HGLOBAL>(const_cast<void*>(entry.loaded)));
    entry = StoreEntry();
}
