#pragma once

#include <stddef.h>

// The store of a build without Windows resources: a table of entries compiled into the program.

struct TableEntry {
    unsigned short id;
    const void* bytes;
    unsigned long size;
};

// Told of every lookup and release, so that callers' use of the store can be checked.
class TableObserver {
public:
    virtual ~TableObserver() = default;
    virtual void OnFindEntry(unsigned short id, bool found) = 0;
    virtual void OnReleaseEntry(unsigned short id) = 0;
};

// Serves `entries` from now on (none when null), telling `observer` if given.
void UseEntryTable(const TableEntry* entries, size_t count, TableObserver* observer = nullptr);
