#pragma once

#include "afx_string.h"

// The running executable's path, taken once at start-up, and the parts of it that the run
// needs.

// Reads the path. False when the system gives none, none that the ANSI code page holds exactly
// (not even as its short form), or one that does not fit in MAX_PATH with its NUL: nothing can
// be derived from a truncated or best-fit path. The limit counts bytes in the ANSI code page,
// not characters. The title is had from the wide path even then.
bool TakeExecutablePath();

// The launcher folder, in the ANSI code page: the path up to and including its last backslash
// (in a double-byte code page, a trail byte of that value belongs to its character); the whole
// path when it has none. Empty when the path could not be had whole and exactly.
CString GetLauncherFolder();

// The executable's exact file name up to its last dot (the whole name when it has none), from
// the wide path: a short form of the path ("QUOR~NKT.EXE") never shows. Empty when the system
// gave no path.
const wchar_t* ExecutableTitle();
