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
