#pragma once

// The whole run: work folder, extraction, main program, clean-up, then the clean-up of earlier
// runs that were interrupted before theirs. Every failure the user could act on is said in one
// message box: a launcher path that cannot be had, no work folder, a file that cannot be
// written, a main program that cannot be started or that the system's loader ends; what the
// run wrote is taken away all the same. docs/using.md says what can still stay behind.
void RunLaunchSequence();
