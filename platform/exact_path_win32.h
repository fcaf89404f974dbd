#pragma once

#include <windows.h>

#include "afx_string.h"

// Converts `path` to the ANSI code page without best fit: the text itself when every character
// has its own form there, else its short form when that has; false when neither. A best-fit
// form would name another folder ("Łaunch" read as "Launch"), which may exist and belong to
// somebody else.
bool ToExactAnsiPath(const wchar_t* path, CString& ansi);
