#pragma once

// How long the run gives another process to let go of a file before it tries again: a start
// refused because a scanner holds the new program file, and a delete refused at the end, both
// wait this long between their attempts.
const unsigned kHeldFilePause = 500;  // ms
