#pragma once
// Building blocks for the game's sounds: enveloped tones, pitch glides, noise and swept filters.
#include <cstdint>
#include <vector>

#include "SoundBuffer.h"

namespace cascade::assetgen {

class Synth {
public:
    struct Partial {
        double ratio;  // frequency relative to the fundamental
        float gain;
        double decayScale;  // higher partials usually die away sooner
    };
    enum class Filter { Lowpass, Highpass, Bandpass };

    // A pitched tone: sum of sine partials, each with a linear attack and an exponential decay.
    static SoundBuffer tone(double hz, double seconds, const std::vector<Partial>& partials, double attack,
                            double decay);
    // A sine whose pitch falls exponentially from one frequency to another (thumps, kicks).
    static SoundBuffer glide(double fromHz, double toHz, double seconds, double pitchTime, double decay);
    // White noise in -1..1 from a fixed seed.
    static SoundBuffer noise(double seconds, std::uint32_t seed);
    // Multiplies by a linear attack followed by an exponential decay with the given time constant.
    static void envelope(SoundBuffer& sound, double attack, double decay);
    // Filters with a cutoff moving exponentially from fromHz to toHz over the sound.
    static void sweep(SoundBuffer& sound, Filter type, double fromHz, double toHz, double q);
    static double noteHz(int midi);
};

}  // namespace cascade::assetgen
