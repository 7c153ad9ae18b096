#pragma once
// Work too slow for a frame (decoding and writing pictures) done on one background thread, in the order it
// was handed over. Each job's follow-up runs on the main thread afterwards (through MainThread).
#include <functional>

namespace cascade::BackgroundWork {

// Runs `job` on the background thread, then `then` on the main thread. Jobs still waiting when the app ends
// are dropped.
void run(std::function<void()> job, std::function<void()> then);
// Jobs handed over whose follow-up is not yet waiting on the main thread (callable from any thread).
int pending();

}  // namespace cascade::BackgroundWork
