#pragma once

#include "afx_string.h"
#include "payload_ids.h"

// One packaged entry while it is in use: found by FindEntry, read in place, then released.
struct StoreEntry {
    const void* found = nullptr;
    const void* loaded = nullptr;

    explicit operator bool() const { return found != nullptr; }
};

// Looks up the entry with `id`; an empty entry when the store has none.
StoreEntry FindEntry(unsigned short id);

// The found entry's size in bytes.
unsigned long EntrySize(const StoreEntry& entry);

// The read-only address of the found entry's first byte, valid until ReleaseEntry.
const void* EntryBytes(StoreEntry& entry);

// Ends the use of a found entry.
void ReleaseEntry(StoreEntry& entry);

// Releases a found entry when the scope that holds it ends, however it ends: memory running out
// while the entry is in use included.
class EntryRelease {
public:
    explicit EntryRelease(StoreEntry& entry) : m_entry(entry) {}
    ~EntryRelease() { ReleaseEntry(m_entry); }
    EntryRelease(const EntryRelease&) = delete;
    EntryRelease& operator=(const EntryRelease&) = delete;

private:
    StoreEntry& m_entry;
};

// The sum that the build recorded for entry `id` in `sums`, the found entry IDR_ENTRY_SUMS (see
// entry_sum.h); false when it records none.
bool RecordedSum(StoreEntry& sums, unsigned short id, unsigned& sum);

// The language file's name: the text of entry IDR_LANGUAGE_NAME up to its first NUL, never
// reading past the entry's size. Empty when the entry is missing; and, when `sums` is given,
// when the entry's bytes are not the ones the build recorded there, which sets `damaged`.
CString ReadLanguageName(StoreEntry* sums = nullptr, bool* damaged = nullptr);
