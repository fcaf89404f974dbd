#pragma once

// Suspends the calling thread for `milliseconds`.
void Pause(unsigned milliseconds);
