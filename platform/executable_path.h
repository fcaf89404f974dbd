#pragma once

#include "afx_string.h"

// The running executable's path, taken once at start-up, and the parts of it that the run
// needs. Every part is split off at a real backslash or dot: in a double-byte code page a
// trail byte of that value belongs to its character.

// Reads the path. False when the system gives none, none that the ANSI code page holds exactly,
// or one that does not fit in MAX_PATH with its NUL: nothing can be derived from a truncated or
// best-fit path. The limit counts bytes in the ANSI code page, not characters.
bool TakeExecutablePath();

// The folder: the path up to and including its last backslash; the whole path when it has none.
CString ExecutableFolder();

// The file name: what follows the last backslash.
CString ExecutableFileName();

// The file name up to its last dot; the whole file name when it has none.
CString ExecutableTitle();
