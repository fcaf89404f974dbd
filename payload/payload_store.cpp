#include "payload_store.h"

#include <string.h>

#include "entry_sum.h"

namespace {

unsigned Word(const unsigned char* at) {
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<unsigned>(at[3]) << 24;
}

}  // namespace

bool RecordedSum(StoreEntry& sums, unsigned short id, unsigned& sum) {
    const unsigned char* record = static_cast<const unsigned char*>(EntryBytes(sums));
    for (unsigned long left = record ? EntrySize(sums) / 8 : 0; left; --left, record += 8) {
        if (Word(record) == id) {
            sum = Word(record + 4);
            return true;
        }
    }
    return false;
}

CString ReadLanguageName(StoreEntry* sums, bool* damaged) {
    StoreEntry entry = FindEntry(IDR_LANGUAGE_NAME);
    if (!entry) return CString();
    const EntryRelease release(entry);
    const unsigned long size = EntrySize(entry);
    const char* bytes = static_cast<const char*>(EntryBytes(entry));
    unsigned sum = 0;
    CString name;
    if (sums && !(RecordedSum(*sums, IDR_LANGUAGE_NAME, sum) && SumOf(bytes, size) == sum)) {
        *damaged = true;
    } else if (bytes && size) {
        const void* nul = memchr(bytes, '\0', size);
        const unsigned long length = nul ? static_cast<unsigned long>(static_cast<const char*>(nul) - bytes) : size;
        name = CString(bytes, static_cast<int>(length));
    }
    return name;
}
