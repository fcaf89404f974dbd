#include "uuid.h"

#include <string.h>
#include <windows.h>
#include <objbase.h>
#include <rpc.h>

static_assert(sizeof(Uuid) == sizeof(GUID), "a Uuid holds one GUID");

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
    // Free the system's copy even if copying the text runs out of memory.
    struct Release {
        RPC_CSTR* text;
        ~Release() { ::RpcStringFreeA(text); }
    } release{&converted};
    text = CString(reinterpret_cast<const char*>(converted));
    return true;
}
