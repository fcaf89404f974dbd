#pragma once

#include "unique_handle.h"

// A file checked and deleted through one handle, so that the bytes that were checked are the
// bytes that go; and who owns a folder.

// What an open file is, as the system gives it through the handle.
struct OpenFileFacts {
    unsigned long size;  // at most ULONG_MAX: a file of 4 GiB or more is larger than any entry
    bool reparsePoint;  // a link or junction itself, where the system shows one
};

// Opens the existing file at `path` to read it and delete it, shared with nobody, without
// following a link or a junction. Empty when the system refuses: another process has it open,
// it is a folder, it is not there (`absent` then says so). Its attributes can still be changed
// by name meanwhile.
UniqueFile OpenFileToCheck(const char* path, bool& absent);

// What the system tells of the open `file`; false when it tells nothing.
bool ReadOpenFileFacts(const UniqueFile& file, OpenFileFacts& facts);

// One read call of up to `count` bytes at the file's position; `read` gives how many came.
bool ReadOnce(const UniqueFile& file, void* buffer, unsigned long count, unsigned long& read);

// Marks the file opened by OpenFileToCheck to go when its handle is closed. False when the
// system refuses: a read-only file, the file of a running program.
bool DeleteOnClose(const UniqueFile& file);

// True when the file or folder at `path` is the process's user's: its owner is the token's
// user or the owner the token gives new objects (an elevated administrator's are owned by the
// Administrators group).
bool OwnedByThisUser(const char* path);

// Who a SID in a folder's security stands for, as far as the sweep of earlier runs tells them
// apart.
enum class Trustee : unsigned char {
    ThisUser,        // the token's user or the owner the token gives new objects
    System,          // the local system account
    Administrators,  // the built-in Administrators group
    Other,           // anyone else, or an entry whose trustee is not read
};

// One entry of a folder's DACL.
struct AccessEntry {
    unsigned long rights;  // the access mask as the entry holds it, generic rights unmapped
    Trustee who;
    bool allows;       // an allowing entry; false for one that denies
    bool inheritOnly;  // only for what is made in the folder, nothing on the folder itself
};

// The owner and the DACL of a folder. Room for the entries a folder has in practice; a DACL
// with more is given as unreadable.
struct FolderSecurity {
    static const unsigned kMostEntries = 24;
    Trustee owner;
    bool nullDacl;  // no DACL at all
    unsigned count;
    AccessEntry entries[kMostEntries];
};

// Reads the owner and the DACL of the folder at `path`. False when the system gives neither,
// or the DACL has more entries than FolderSecurity holds.
bool ReadFolderSecurity(const char* path, FolderSecurity& security);
