#include "entry_sum.h"

#define XXH_INLINE_ALL
#define XXH_NO_XXH3
// Unaligned words read through a packed structure: under -Os the default reads each word with a
// call to memcpy, which doubles the sum's time (64 MiB under Wine 8: 36 against 21 ms).
#define XXH_FORCE_MEMORY_ACCESS 1
// The header declares the XXH3 functions that XXH_NO_XXH3 leaves undefined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include "xxhash.h"
#pragma GCC diagnostic pop

namespace {

static_assert(sizeof(XXH32_state_t) == 48, "EntrySum holds xxHash's state");

XXH32_state_t* State(unsigned char* state) {
    return reinterpret_cast<XXH32_state_t*>(state);
}
const XXH32_state_t* State(const unsigned char* state) {
    return reinterpret_cast<const XXH32_state_t*>(state);
}

}  // namespace

EntrySum::EntrySum() {
    XXH32_reset(State(m_state), 0);
}

void EntrySum::Add(const void* bytes, unsigned long size) {
    XXH32_update(State(m_state), bytes, size);
}

unsigned EntrySum::Value() const {
    return XXH32_digest(State(m_state));
}

unsigned SumOf(const void* bytes, unsigned long size) {
    // Through the same state as the pieces, so that the launcher carries one copy of the code.
    EntrySum sum;
    sum.Add(bytes, size);
    return sum.Value();
}
