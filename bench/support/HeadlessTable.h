#pragma once
// A headless engine for in-process benchmarks: the real scenes and assets, no window, no sound.

namespace cascade::bench {

// One frame of dt seconds.
void frame(float dt = 1.f / 60.f);
// Sets the engine up once (scenes registered, settings in a temporary folder, nothing drawn).
void headlessEngine();
// Loads the landscape play scene (seed 1) and lets the deal end; the engine is set up on the first call.
void dealtTable();

}  // namespace cascade::bench
