#include "payload_store.h"
#include "payload_table.h"

namespace {

const char kLanguageName[] = "ChineseSimplified.ini";
const char kLanguageFile[] = "[Info]\r\nLanguage=chinese(Simplified)\r\nversion=1.0\r\nTranslator=demo";
const char kLibeay[] = "MZ libeay32 stand-in";
const char kSsleay[] = "MZ ssleay32 stand-in";
const char kMainProgram[] = "MZ main program stand-in";

const TableEntry kBuiltIn[] = {
    {IDR_LANGUAGE_FILE, kLanguageFile, sizeof kLanguageFile - 1},
    {IDR_LIBEAY, kLibeay, sizeof kLibeay - 1},
    {IDR_SSLEAY, kSsleay, sizeof kSsleay - 1},
    {IDR_MAIN_PROGRAM, kMainProgram, sizeof kMainProgram - 1},
    {IDR_LANGUAGE_NAME, kLanguageName, sizeof kLanguageName},  // the name and its NUL
};

const TableEntry* g_entries = kBuiltIn;
size_t g_count = sizeof kBuiltIn / sizeof kBuiltIn[0];
TableObserver* g_observer = nullptr;

const TableEntry* AsTableEntry(const StoreEntry& entry) {
    return static_cast<const TableEntry*>(entry.found);
}

}  // namespace

void UseEntryTable(const TableEntry* entries, size_t count, TableObserver* observer) {
    g_entries = entries ? entries : kBuiltIn;
    g_count = entries ? count : sizeof kBuiltIn / sizeof kBuiltIn[0];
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
