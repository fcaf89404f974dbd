#pragma once

// How long the run gives another process to let go of a file before it tries again, and how
// often it tries: a start refused because a scanner holds the new program file, and a delete
// refused at the end, both make this many attempts with this pause between them.
const unsigned kHeldFilePause = 500;  // ms
const int kHeldFileAttempts = 3;
