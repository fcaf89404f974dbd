#pragma once

#include "clean_up.h"
#include "entry_extraction.h"
#include "main_program_run.h"
#include "work_folder.h"

// The whole run: work folder, extraction, main program, clean-up. Each step that fails ends
// the run there; see the README for what stays behind on each path.
void RunLaunchSequence();
