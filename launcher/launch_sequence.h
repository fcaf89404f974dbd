#pragma once

// The whole run: work folder, extraction, main program, clean-up. Each step that fails ends
// the run there; see the README for what stays behind on each path.
void RunLaunchSequence();
