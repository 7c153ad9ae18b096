/*
 * Composes each effect by mixing tones, pitch glides and filtered noise from Synth into a buffer
 * of fixed length. Every effect then passes through finish, which fades the ends and sets the
 * peak, so the gains in the recipes matter only relative to each other. Noise layers use fixed
 * seeds. Layers that run past the buffer are cut by mix, so lengths and start times have to be
 * changed together.
 */
#include "SoundDesigner.h"

#include <cmath>
#include <vector>

#include "Synth.h"

namespace cascade::assetgen {
namespace {

using Partials = std::vector<Synth::Partial>;

// Warm, mostly-sine voice for the little melodic cues.
const Partials kSoft{{1.0, 1.0f, 1.0}, {2.0, 0.25f, 0.6}, {3.0, 0.06f, 0.4}};

// The filter sweep runs before the envelope, so the attack and decay have the last word on the
// level and also shape whatever the filter does at its start.
SoundBuffer filteredNoise(double seconds, std::uint32_t seed, Synth::Filter type, double from, double to,
                          double q, double attack, double decay) {
    SoundBuffer n = Synth::noise(seconds, seed);
    Synth::sweep(n, type, from, to, q);
    Synth::envelope(n, attack, decay);
    return n;
}

}  // namespace

SoundBuffer SoundDesigner::finish(SoundBuffer sound, double fadeInMs, double fadeOutMs) {
    // Fading comes first because it can lower the loudest sample; normalizing afterwards still
    // lands exactly on the peak level.
    sound.fade(fadeInMs, fadeOutMs);
    sound.normalize(kPeakDb);
    return sound;
}

SoundBuffer SoundDesigner::click() {
    SoundBuffer s(0.06);
    s.mix(Synth::tone(1250.0, 0.06, {{1.0, 1.0f, 1.0}, {2.02, 0.35f, 0.5}}, 0.0015, 0.011));
    s.mix(filteredNoise(0.02, 3, Synth::Filter::Bandpass, 3800.0, 3000.0, 1.2, 0.0005, 0.004), 0.0, 0.5f);
    return finish(s, 1.0, 12.0);
}

SoundBuffer SoundDesigner::dropTrue() {
    SoundBuffer s(0.15);
    s.mix(filteredNoise(0.15, 11, Synth::Filter::Lowpass, 3200.0, 900.0, 0.8, 0.002, 0.022));
    s.mix(Synth::glide(150.0, 70.0, 0.15, 0.03, 0.045), 0.0, 1.1f);
    return finish(s, 1.5, 25.0);
}

SoundBuffer SoundDesigner::dropFalse() {
    SoundBuffer s(0.2);
    const Partials bonk{{1.0, 1.0f, 1.0}, {2.0, 0.2f, 0.5}};
    s.mix(Synth::tone(Synth::noteHz(57), 0.11, bonk, 0.004, 0.05));         // A3
    // Starts at 0.09 s and lasts 0.11 s, ending exactly with the buffer and overlapping the first
    // note by 20 ms. The lowpass that follows acts on the mix, so both notes share one sweep.
    s.mix(Synth::tone(Synth::noteHz(52), 0.11, bonk, 0.004, 0.055), 0.09);  // E3
    Synth::sweep(s, Synth::Filter::Lowpass, 1800.0, 1200.0, 0.7);
    return finish(s, 2.0, 30.0);
}

SoundBuffer SoundDesigner::flip() {
    SoundBuffer s(0.12);
    s.mix(filteredNoise(0.12, 21, Synth::Filter::Bandpass, 1400.0, 4200.0, 1.1, 0.025, 0.03));
    // A 10 ms tick at 75 ms, laid over the rising swish.
    s.mix(filteredNoise(0.01, 22, Synth::Filter::Bandpass, 2500.0, 2500.0, 2.0, 0.0005, 0.002), 0.075, 0.6f);
    return finish(s, 2.0, 25.0);
}

SoundBuffer SoundDesigner::pick() {
    SoundBuffer s(0.08);
    s.mix(filteredNoise(0.08, 31, Synth::Filter::Bandpass, 2200.0, 3400.0, 1.0, 0.01, 0.018));
    SoundBuffer lift = Synth::glide(520.0, 820.0, 0.08, 0.03, 0.025);
    s.mix(lift, 0.0, 0.35f);
    return finish(s, 2.0, 20.0);
}

SoundBuffer SoundDesigner::slide() {
    SoundBuffer s(0.18);
    s.mix(filteredNoise(0.18, 41, Synth::Filter::Lowpass, 6000.0, 700.0, 0.9, 0.035, 0.06));
    return finish(s, 3.0, 35.0);
}

SoundBuffer SoundDesigner::suit() {
    SoundBuffer s(0.3);
    s.mix(Synth::tone(Synth::noteHz(88), 0.3, {{1.0, 1.0f, 1.0}, {3.0, 0.12f, 0.4}}, 0.002, 0.09));  // E6
    // This note starts 35 ms late but is as long as the buffer, so its last 35 ms are dropped; the
    // 40 ms fade out hides the cut.
    s.mix(Synth::tone(Synth::noteHz(95), 0.3, {{1.0, 0.7f, 1.0}, {2.0, 0.1f, 0.5}}, 0.002, 0.07),
          0.035);  // B6
    return finish(s, 1.0, 40.0);
}

SoundBuffer SoundDesigner::turnDeck() {
    SoundBuffer s(0.4);
    // A riffle: a run of tiny paper clicks that speeds up and fades, over a soft swish.
    double t = 0.0, gap = 0.032;
    // Gaps shrink by 7 percent each time, from 32 ms to about 12 ms, so the sixteenth click starts
    // near 0.30 s. The time limit is not reached with these numbers; it guards against changed
    // ones. The level falls from 1.0 to about 0.55.
    for (int i = 0; i < 16 && t < 0.36; ++i) {
        const float level = 0.45f + 0.55f * static_cast<float>(std::exp(-t / 0.18));
        // Each click gets its own seed, and its filter start cycles through four frequencies from
        // 2600 to 3140 Hz, so the run does not sound like one sample repeated.
        s.mix(filteredNoise(0.012, 100 + static_cast<std::uint32_t>(i), Synth::Filter::Bandpass,
                            2600.0 + 180.0 * (i % 4), 2200.0, 1.6, 0.0005, 0.0022),
              t, level);
        t += gap;
        gap *= 0.93;
    }
    s.mix(filteredNoise(0.4, 99, Synth::Filter::Lowpass, 2500.0, 600.0, 0.7, 0.05, 0.12), 0.0, 0.12f);
    return finish(s, 1.0, 40.0);
}

SoundBuffer SoundDesigner::loseScore() {
    SoundBuffer s(0.35);
    s.mix(Synth::tone(Synth::noteHz(76), 0.18, kSoft, 0.006, 0.09));       // E5
    // At 0.16 s plus 0.19 s this note fills the buffer exactly, and it begins 20 ms before the
    // first one ends.
    s.mix(Synth::tone(Synth::noteHz(73), 0.19, kSoft, 0.006, 0.1), 0.16);  // C#5: a minor third down
    Synth::sweep(s, Synth::Filter::Lowpass, 3000.0, 2000.0, 0.7);
    return finish(s, 2.0, 40.0);
}

SoundBuffer SoundDesigner::winScore() {
    SoundBuffer s(0.3);
    const Partials bright{{1.0, 1.0f, 1.0}, {2.0, 0.3f, 0.6}, {4.0, 0.08f, 0.3}};
    s.mix(Synth::tone(Synth::noteHz(84), 0.13, bright, 0.002, 0.05));        // C6
    // Seven semitones up, a fifth. It starts 20 ms before the first note stops and ends with the
    // buffer.
    s.mix(Synth::tone(Synth::noteHz(91), 0.19, bright, 0.002, 0.07), 0.11);  // G6
    return finish(s, 1.0, 35.0);
}

SoundBuffer SoundDesigner::ding() {
    SoundBuffer s(0.7);
    // Bell: inharmonic partials, the higher ones fading first, plus a soft strike.
    const Partials bell{
        {1.0, 1.0f, 1.0}, {2.0, 0.45f, 0.55}, {2.76, 0.32f, 0.4}, {5.4, 0.14f, 0.22}, {8.93, 0.06f, 0.12}};
    // The highest partial is 8.93 times about 1046.5 Hz, roughly 9345 Hz, well under half the
    // sample rate.
    s.mix(Synth::tone(Synth::noteHz(84), 0.7, bell, 0.0015, 0.26));
    s.mix(filteredNoise(0.01, 7, Synth::Filter::Bandpass, 5000.0, 5000.0, 1.5, 0.0003, 0.002), 0.0, 0.25f);
    return finish(s, 0.5, 60.0);
}

}  // namespace cascade::assetgen
