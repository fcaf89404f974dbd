#pragma once

// The platform's path limit, the terminating NUL included (MAX_PATH): a name, a full path or
// the executable's own path must be shorter than this many bytes.
const int kMaxPath = 260;
