#pragma once

#include "afx_string.h"

struct Uuid {
    unsigned char bytes[16] = {};
};

// Fills `uuid` with a newly generated UUID.
bool GenerateUuid(Uuid& uuid);

// The UUID's standard text form: 36 characters, lower-case hexadecimal, four hyphens, no braces.
bool UuidToText(const Uuid& uuid, CString& text);
