#pragma once

// The whole run: work folder, extraction, main program, clean-up. Without a work folder the
// run ends at once; a file that cannot be written, or a main program that cannot be started,
// is said in a message box, and what the run wrote is taken away all the same. See the README
// for what can still stay behind.
void RunLaunchSequence();
