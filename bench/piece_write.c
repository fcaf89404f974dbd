// Writes one large file as the launcher would, one way per process, and prints the time it took:
//   piece_write SOURCE OUTPUT WAY PIECE
// WAY: "one" (one WriteFile of the mapped file, CREATE_ALWAYS), "map" (CREATE_NEW, pieces of
// PIECE bytes straight from the mapped file), "read" (CREATE_NEW, pieces read with ReadFile into
// a buffer), "sum" (the checksum of the mapped file alone, nothing written). "map" and "read"
// take the checksum piece by piece; "map-bare" and "read-bare" do not. Prints
// "<way> <piece> <write ms> <delete ms> <sum>".
#include <windows.h>
#include <stdio.h>
#include <string.h>

#define XXH_INLINE_ALL
#define XXH_NO_XXH3
// Unaligned words read through a packed structure: under -Os the default reads each word with a
// call to memcpy, which doubles the sum's time (64 MiB under Wine 8: 36 against 21 ms).
#define XXH_FORCE_MEMORY_ACCESS 1
// The header declares the XXH3 functions that XXH_NO_XXH3 leaves undefined.
#pragma GCC diagnostic ignored "-Wunused-function"
#include "xxhash.h"

static double Now(void) {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return counter.QuadPart * 1000.0 / frequency.QuadPart;
}

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const char* way = argv[3];
    const DWORD piece = (DWORD)strtoul(argv[4], NULL, 0);
    const int hashing = strstr(way, "bare") == NULL;
    HANDLE source = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (source == INVALID_HANDLE_VALUE) return 3;
    const DWORD size = GetFileSize(source, NULL);
    const int reading = strncmp(way, "read", 4) == 0;
    const unsigned char* view = NULL;
    unsigned char* buffer = NULL;
    if (reading) {
        buffer = VirtualAlloc(NULL, piece, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    } else {
        HANDLE mapping = CreateFileMappingA(source, NULL, PAGE_READONLY, 0, 0, NULL);
        view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
        if (!view) return 4;
    }
    XXH32_state_t state;
    XXH32_reset(&state, 0);
    const double start = Now();
    if (strcmp(way, "sum") == 0) {
        XXH32_update(&state, view, size);
        printf("%s %lu %.3f 0 %08x\n", way, (unsigned long)piece, Now() - start, XXH32_digest(&state));
        return 0;
    }
    const int one = strcmp(way, "one") == 0;
    HANDLE out = CreateFileA(argv[2], GENERIC_WRITE, 0, NULL, one ? CREATE_ALWAYS : CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    if (out == INVALID_HANDLE_VALUE) return 5;
    DWORD done = 0;
    if (one) {
        if (!WriteFile(out, view, size, &done, NULL) || done != size) return 6;
        XXH32_update(&state, view, size);
    } else {
        for (DWORD at = 0; at < size; at += piece) {
            const DWORD count = size - at < piece ? size - at : piece;
            const void* bytes = view + at;
            if (reading) {
                if (!ReadFile(source, buffer, count, &done, NULL) || done != count) return 7;
                bytes = buffer;
            }
            if (hashing) XXH32_update(&state, bytes, count);
            if (!WriteFile(out, bytes, count, &done, NULL) || done != count) return 6;
        }
    }
    if (!CloseHandle(out)) return 8;
    const double written = Now();
    if (!DeleteFileA(argv[2])) return 9;
    printf("%s %lu %.3f %.3f %08x\n", way, (unsigned long)piece, written - start, Now() - written,
           XXH32_digest(&state));
    return 0;
}
