#include "library_search.h"

#include "library_loader.h"

namespace {

// The system libraries that the launcher's own calls load after start-up (the message box
// loads the theme library); the rest are imports, loaded before any code of ours runs.
const char* const kLoadedLater[] = {"uxtheme.dll"};

}  // namespace

void RestrictLibrarySearch() {
    // A launcher often lies in a downloads folder beside files nobody checked.
    if (SearchSystemFolderOnly()) return;
    // Older systems (Vista, Windows 7 without its update) lack that call, and search the
    // executable's folder first whatever is asked: the current directory leaves the search,
    // and what would be loaded later is loaded now from the system folder, so that a later
    // load by name finds it loaded and searches nowhere.
    LeaveCurrentFolderOutOfSearch();
    for (const char* name : kLoadedLater) LoadSystemLibrary(name);
}
