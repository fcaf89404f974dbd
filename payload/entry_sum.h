#pragma once

// The checksum the build records of every store entry (entry IDR_ENTRY_SUMS: for each entry its
// id and this sum, two little-endian 32-bit words), so that a run can tell a damaged copy or
// download from the bytes that were built. It is xxHash's XXH32 with seed 0: fast enough to take
// in the write loop, and no guard against a deliberate edit, which only a signature shows.

// The sum of `size` bytes taken piece by piece, as they are written.
class EntrySum {
public:
    EntrySum();
    // Adds the next `size` bytes.
    void Add(const void* bytes, unsigned long size);
    // The sum of all the bytes added so far.
    unsigned Value() const;

private:
    alignas(4) unsigned char m_state[48];  // xxHash's state, whose layout only entry_sum.cpp knows
};

// The sum of `size` bytes at once.
unsigned SumOf(const void* bytes, unsigned long size);
