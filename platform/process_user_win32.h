#pragma once

#include <windows.h>

// The process's user as its token names it: the user itself, and the owner the token gives new
// objects (an elevated administrator's are owned by the Administrators group). Read from the
// token once, at the first call; either is null when the token could not be read.
struct ProcessUser {
    PSID user;
    PSID owner;
};
const ProcessUser& GetProcessUser();
