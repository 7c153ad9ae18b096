#pragma once
// The victory jingle: a cheerful C major tune with chords, bass and soft drums, made to loop seamlessly.
#include "SoundBuffer.h"

namespace cascade::assetgen {

class MusicComposer {
public:
    static constexpr double kBeatsPerMinute = 128.0;
    static constexpr int kBeats = 16;  // four bars of 4/4: 7.5 s

    static SoundBuffer victory();

private:
    static double beat(double beats) { return beats * 60.0 / kBeatsPerMinute; }
    static void reverb(SoundBuffer& sound, float wet);
};

}  // namespace cascade::assetgen
