#pragma once

#include "afx_string.h"
#include "file_system.h"
#include "work_folder.h"

// How long one run spends on earlier runs' folders, in file time ticks: it starts no further
// folder, and looks at no further entry of the listing, once the folders that stayed and gave
// up no file have taken `staying`, or the sweep as a whole, its listing and its reads
// included, has taken `total`.
// Time, not a count, so that a slow machine, large files or a crowded temporary folder cost no
// more.
struct SweepBudget {
    FileTime staying;
    FileTime total;
};

// Each run's share: folders that can never go (a file of the main program's in each) cost every
// run little however many there are, and many abandoned ones go over a few runs. The one place
// these figures are written, with docs/using.md.
const FileTime kTicksPerMillisecond = 10000;
const SweepBudget kSweepBudget = {40 * kTicksPerMillisecond, 800 * kTicksPerMillisecond};

// Finishes the clean-up of earlier runs that ended before their own (a logoff, a shutdown, a
// killed launcher, a power cut), only where the temporary folder (`own`'s, or read when `own`
// has none) is this user's alone: owned by this user, SYSTEM or the Administrators, and no one
// else may add, rename or remove an entry in it, so that no other user can swap what the run
// checks. A candidate is a folder directly in it, named as a work folder, not a link or
// junction, last written at least a minute ago and not this run's own work folder. The folder
// is listed once; within `budget` the run tries the candidates whose names follow its own
// folder's as the listing gives them (name order on NTFS), then up to 16 of those before it,
// so that each run, named by a new UUID, starts elsewhere. A folder is taken only when nobody
// can be using it (it opens for deletion shared with nobody, which the system refuses while it
// is any live process's current directory) and it is this user's. In it a packaged file goes
// only when its bytes are this build's for its name, or a first part of them, checked and
// deleted through one handle; the main program first, and when that stays (other bytes:
// another build's folder; or it still runs) nothing of the folder goes. Then the folder goes if
// that left it empty. No retries, no pauses, nothing said.
void FinishInterruptedRuns(const WorkFolder& own, const SweepBudget& budget = kSweepBudget);
