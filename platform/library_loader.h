#pragma once

// Restricts the search for libraries that this process loads by name to the system folder.
// False where the system lacks the call (Vista, Windows 7 without its update).
bool SearchSystemFolderOnly();

// Takes the current directory out of the search for libraries loaded by name.
void LeaveCurrentFolderOutOfSearch();

// Loads the library `name` (plain ASCII, fewer than 32 characters) of the system folder by its
// full path, its own imports searched for in the system folder first. It stays loaded.
void LoadSystemLibrary(const char* name);
