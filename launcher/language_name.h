#pragma once

// Why `name` cannot be the language file's name, or null when it can. The name comes from the
// store, which anybody can edit after the build, and the file is written, kept when present
// and deleted by it: it must be one plain file name in the work folder, not a path (which
// would reach outside it), not a device (which would swallow the file), and not the name of
// another packaged file (which would count as present and never be written). The name is
// bytes in the ANSI code page; a trail byte of a double-byte character is part of that
// character, whatever its value.
const char* LanguageNameProblem(const char* name);
