#pragma once
// The game's short sound effects. Each is soft-edged (short fades in and out) and peaks at -6 dBFS.
#include "SoundBuffer.h"

namespace cascade::assetgen {

class SoundDesigner {
public:
    static constexpr double kPeakDb = -6.0;

    static SoundBuffer click();      // UI tick
    static SoundBuffer dropTrue();   // card placed
    static SoundBuffer dropFalse();  // move refused
    static SoundBuffer flip();       // card turned over
    static SoundBuffer pick();       // card lifted
    static SoundBuffer slide();      // card sliding
    static SoundBuffer suit();       // card reaches a foundation
    static SoundBuffer turnDeck();   // waste turned back into the stock
    static SoundBuffer loseScore();
    static SoundBuffer winScore();
    static SoundBuffer ding();

private:
    static SoundBuffer finish(SoundBuffer sound, double fadeInMs, double fadeOutMs);
};

}  // namespace cascade::assetgen
