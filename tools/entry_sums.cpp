// Writes the table of the store entries' sums that every run checks the entries against:
// for each entry its id and the XXH32 (seed 0) of its bytes, two little-endian 32-bit words.
// Built for the build machine from the same header as the launcher's check.
//
// Usage: entry_sums <output> (<id> <file>)...
#include <stdio.h>
#include <stdlib.h>

#define XXH_INLINE_ALL
#define XXH_NO_XXH3
// The header declares the XXH3 functions that XXH_NO_XXH3 leaves undefined.
#pragma GCC diagnostic ignored "-Wunused-function"
#include "xxhash.h"

static void PutWord(unsigned char* at, unsigned long word) {
    for (int i = 0; i < 4; ++i) at[i] = (unsigned char)(word >> (8 * i));
}

int main(int argc, char** argv) {
    if (argc < 2 || argc % 2 != 0) {
        fprintf(stderr, "usage: entry_sums <output> (<id> <file>)...\n");
        return 2;
    }
    FILE* out = fopen(argv[1], "wb");
    if (!out) {
        perror(argv[1]);
        return 1;
    }
    static unsigned char buffer[1 << 20];
    for (int i = 2; i < argc; i += 2) {
        FILE* in = fopen(argv[i + 1], "rb");
        if (!in) {
            perror(argv[i + 1]);
            return 1;
        }
        XXH32_state_t state;
        XXH32_reset(&state, 0);
        size_t count;
        while ((count = fread(buffer, 1, sizeof buffer, in)) > 0) XXH32_update(&state, buffer, count);
        if (ferror(in)) {
            perror(argv[i + 1]);
            return 1;
        }
        fclose(in);
        unsigned char record[8];
        PutWord(record, strtoul(argv[i], NULL, 10));
        PutWord(record + 4, XXH32_digest(&state));
        fwrite(record, 1, sizeof record, out);
    }
    return fclose(out) == 0 ? 0 : 1;
}
