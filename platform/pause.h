#pragma once

// Suspends the calling thread for `milliseconds`.
void Pause(unsigned milliseconds);

// How long the launcher gives another process to let go of a file before it tries again.
const unsigned kHeldFilePause = 500;  // ms
