#pragma once

#include "afx_string.h"

// Reads the full path of the running executable as the system gives it, in UTF-16 (wide), into
// `buffer` of `room` characters with its NUL. False when the system gives none, or none that
// fits.
bool ReadModuleFileName(wchar_t* buffer, unsigned room);

// The executable's path `widePath` in the ANSI code page exactly, or its short form where only
// that can be held exactly (the whole path is shortened then, its file name too). False when
// neither can be held.
bool ExecutablePathInAnsi(const wchar_t* widePath, CString& path);
