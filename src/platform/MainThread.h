#pragma once
// Work handed to the main thread from any thread. The frame loop runs the queued actions once a frame,
// between the input events and the components' Start and Update steps.
#include <functional>

namespace cascade::MainThread {

// Queues an action for the main thread; callable from any thread, never blocks for long.
void post(std::function<void()> action);
// Runs the actions queued so far, in the order they were posted (main thread only). Actions posted while
// they run wait for the next call. Returns how many ran.
int drain();
// How many actions wait.
int pending();

}  // namespace cascade::MainThread
