#include "uuid.h"

#include <string.h>
#include <windows.h>
#include <objbase.h>
#include <rpc.h>

#include "unique_handle.h"

static_assert(sizeof(Uuid) == sizeof(GUID), "a Uuid holds one GUID");

namespace {

// A text that the RPC run-time allocated.
struct RpcStringTraits {
    static void* Empty() { return nullptr; }
    static bool Close(void* text) {
        RPC_CSTR owned = static_cast<RPC_CSTR>(text);
        return ::RpcStringFreeA(&owned) == RPC_S_OK;
    }
};
using UniqueRpcString = UniqueHandle<RpcStringTraits>;

}  // namespace

bool GenerateUuid(Uuid& uuid) {
    GUID guid = {};
    if (FAILED(::CoCreateGuid(&guid))) return false;
    memcpy(uuid.bytes, &guid, sizeof guid);
    return true;
}

bool UuidToText(const Uuid& uuid, CString& text) {
    UUID value;
    memcpy(&value, uuid.bytes, sizeof value);
    RPC_CSTR converted = nullptr;
    if (::UuidToStringA(&value, &converted) != RPC_S_OK) return false;
    // Freed even if copying the text runs out of memory.
    const UniqueRpcString owned(converted);
    text = CString(reinterpret_cast<const char*>(converted));
    return true;
}
