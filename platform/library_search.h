#pragma once

// Keeps libraries from anywhere but the system folder out of this process, as far as the
// system allows; run first, before any library is loaded by name. Child processes keep the
// default search.
void RestrictLibrarySearch();
