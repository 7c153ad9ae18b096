#pragma once
// Start-up, the frame loop and shut-down of cascade.
#include "app/Options.h"

namespace cascade {

class App {
public:
    // Runs the app until it is asked to end; returns the process exit code.
    static int run(const Options& options);

    // Saves the settings and closes everything started (the browser build calls it when the app asks to end).
    static void stop();

private:
    static bool start(const Options& options);
    static void loop(const Options& options);
};

}  // namespace cascade
