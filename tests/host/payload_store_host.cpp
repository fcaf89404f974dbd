#include "payload_store.h"
#include "payload_store_host.h"

namespace {

// Empty until a caller serves a table: the host build carries no payload of its own.
const TableEntry* g_entries = nullptr;
size_t g_count = 0;
TableObserver* g_observer = nullptr;

const TableEntry* AsTableEntry(const StoreEntry& entry) {
    return static_cast<const TableEntry*>(entry.found);
}

}  // namespace

void UseEntryTable(const TableEntry* entries, size_t count, TableObserver* observer) {
    g_entries = entries;
    g_count = entries ? count : 0;
    g_observer = observer;
}

StoreEntry FindEntry(unsigned short id) {
    StoreEntry entry;
    for (size_t i = 0; i < g_count; ++i) {
        if (g_entries[i].id == id) {
            entry.found = &g_entries[i];
            break;
        }
    }
    if (g_observer) g_observer->OnFindEntry(id, entry.found != nullptr);
    return entry;
}

unsigned long EntrySize(const StoreEntry& entry) {
    return AsTableEntry(entry)->size;
}

const void* EntryBytes(StoreEntry& entry) {
    entry.loaded = AsTableEntry(entry)->bytes;
    return entry.loaded;
}

void ReleaseEntry(StoreEntry& entry) {
    if (g_observer && entry) g_observer->OnReleaseEntry(AsTableEntry(entry)->id);
    entry = StoreEntry();
}
