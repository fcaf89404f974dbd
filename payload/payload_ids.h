#pragma once

// Ids of the packaged entries, all of resource type "BIN". 133 is not used.
#define IDR_LANGUAGE_FILE 129
#define IDR_LIBEAY 130
#define IDR_SSLEAY 131
#define IDR_MAIN_PROGRAM 132
#define IDR_LANGUAGE_NAME 134
// The build's checksums of the other entries (see entry_sum.h).
#define IDR_ENTRY_SUMS 135

// The launcher's icon group.
#define IDI_LAUNCHER 128
