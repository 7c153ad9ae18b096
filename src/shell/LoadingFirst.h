#pragma once
// Start-up and first run: the defaults written once per installation.

namespace cascade {

class LoadingFirst {
public:
    // Writes the defaults of a fresh installation: draw one card, sound on, win animations on.
    static void Init4FirstRun();
    // On the first run of an installation (stored "play_again" false): the defaults, then "play_again" = true.
    static void runFirstTimeSetup();
};

}  // namespace cascade
