#include "process_user_win32.h"

#include "unique_handle.h"

namespace {

// TOKEN_USER and TOKEN_OWNER both begin with the SID's address, the SID behind it.
struct TokenSid {
    alignas(8) BYTE info[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
};

PSID ReadTokenSid(HANDLE token, TOKEN_INFORMATION_CLASS kind, TokenSid& storage) {
    DWORD length = sizeof storage.info;
    if (!::GetTokenInformation(token, kind, storage.info, length, &length)) return nullptr;
    return *reinterpret_cast<PSID*>(storage.info);
}

}  // namespace

const ProcessUser& GetProcessUser() {
    static TokenSid userStorage, ownerStorage;
    static ProcessUser user = {};
    static bool read = false;
    if (!read) {
        read = true;
        HANDLE opened = nullptr;
        if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &opened)) {
            const UniqueToken token(opened);
            user.user = ReadTokenSid(token.get(), TokenUser, userStorage);
            user.owner = ReadTokenSid(token.get(), TokenOwner, ownerStorage);
        }
    }
    return user;
}
