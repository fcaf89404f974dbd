#pragma once

#include "afx_string.h"
#include "work_folder.h"

// True when `name` is exactly the text form a run gives its work folder: 36 characters,
// lower-case hexadecimal in groups of 8, 4, 4, 4 and 12, joined by hyphens.
bool IsWorkFolderName(const char* name);

// Finishes the clean-up of earlier runs that ended before their own (a logoff, a shutdown, a
// killed launcher, a power cut). A candidate is a folder directly in the temporary folder,
// named as a work folder, not a link or junction, last written at least a minute ago and not
// this run's own work folder (`own`; its temporary folder is read when `own` has none). It is taken only when nobody can be using it: when it opens for deletion
// shared with nobody, which the system refuses while it is any live process's current
// directory. In it the packaged files go, the main program first (if that cannot go, it still
// runs, and the folder is left as it is), then the folder if that left it empty. No retries,
// no pauses, nothing said.
void FinishInterruptedRuns(const WorkFolder& own);
