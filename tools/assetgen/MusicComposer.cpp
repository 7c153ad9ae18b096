#include "MusicComposer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Biquad.h"
#include "Synth.h"

namespace cascade::assetgen {
namespace {

struct Note {
    int midi;
    double beats;
};

using Partials = std::vector<Synth::Partial>;
const Partials kBell{{1.0, 1.0f, 1.0}, {2.0, 0.38f, 0.5}, {3.0, 0.14f, 0.35}, {4.0, 0.05f, 0.2}};
const Partials kPiano{{1.0, 1.0f, 1.0}, {2.0, 0.3f, 0.5}, {3.0, 0.08f, 0.3}};
const Partials kBass{{1.0, 1.0f, 1.0}, {2.0, 0.45f, 0.6}, {3.0, 0.15f, 0.4}};

// One bar per chord: C, Am, F, G.
const std::array<std::vector<Note>, 4> kMelody{{
    {{72, 0.5}, {76, 0.5}, {79, 1.0}, {76, 0.5}, {79, 0.5}, {84, 1.0}},
    {{83, 0.5}, {81, 0.5}, {76, 1.0}, {81, 0.5}, {79, 0.5}, {76, 1.0}},
    {{77, 0.5}, {81, 0.5}, {84, 1.0}, {81, 0.5}, {77, 0.5}, {81, 1.0}},
    {{79, 0.5}, {83, 0.5}, {86, 0.5}, {83, 0.5}, {79, 1.0}, {74, 1.0}},
}};
const std::array<std::array<int, 3>, 4> kChords{{{60, 64, 67}, {57, 60, 64}, {57, 60, 65}, {59, 62, 67}}};
const std::array<int, 4> kRoots{48, 45, 41, 43};

}  // namespace

void MusicComposer::reverb(SoundBuffer& sound, float wet) {
    // Schroeder room: four damped feedback combs in parallel, then two all-passes.
    auto& s = sound.samples();
    std::vector<float> out(s.size(), 0.0f);
    for (std::size_t delay : {1557u, 1617u, 1491u, 1422u}) {
        std::vector<float> line(delay, 0.0f);
        float damp = 0.0f;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const float y = line[i % delay];
            damp = y * 0.6f + damp * 0.4f;
            line[i % delay] = s[i] + damp * 0.8f;
            out[i] += y * 0.25f;
        }
    }
    for (std::size_t delay : {556u, 225u}) {
        std::vector<float> line(delay, 0.0f);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const float buffered = line[i % delay];
            const float y = -out[i] * 0.5f + buffered;
            line[i % delay] = out[i] + buffered * 0.5f;
            out[i] = y;
        }
    }
    for (std::size_t i = 0; i < s.size(); ++i) s[i] += out[i] * wet;
}

SoundBuffer MusicComposer::victory() {
    const double loop = beat(kBeats);
    const double tail = 3.0;
    SoundBuffer song(loop + tail);

    for (int bar = 0; bar < 4; ++bar) {
        const double start = bar * 4.0;
        double at = start;
        for (const Note& n : kMelody[static_cast<std::size_t>(bar)]) {
            song.mix(Synth::tone(Synth::noteHz(n.midi), beat(n.beats) + 0.35, kBell, 0.004, 0.28), beat(at),
                     0.42f);
            song.mix(Synth::tone(Synth::noteHz(n.midi + 12), beat(n.beats) + 0.2, kBell, 0.002, 0.12),
                     beat(at), 0.06f);
            at += n.beats;
        }
        for (double b : {0.0, 1.5, 2.0, 3.5}) {
            const float level = b == 0.0 || b == 2.0 ? 0.13f : 0.07f;
            for (int midi : kChords[static_cast<std::size_t>(bar)])
                song.mix(Synth::tone(Synth::noteHz(midi), beat(1.6), kPiano, 0.012, 0.45), beat(start + b),
                         level);
        }
        const int root = kRoots[static_cast<std::size_t>(bar)];
        const std::array<std::pair<double, int>, 4> bass{
            {{0.0, root}, {1.5, root}, {2.0, root + 7}, {3.0, root + 12}}};
        for (const auto& [b, midi] : bass)
            song.mix(Synth::tone(Synth::noteHz(midi), beat(0.9), kBass, 0.006, 0.22), beat(start + b), 0.3f);

        // Drums: kick on 1 and 3, a soft clap on 2 and 4, hats on the off-beats.
        for (double b : {0.0, 2.0})
            song.mix(Synth::glide(140.0, 48.0, 0.3, 0.025, 0.1), beat(start + b), 0.55f);
        for (double b : {1.0, 3.0}) {
            SoundBuffer clap = Synth::noise(0.14, static_cast<std::uint32_t>(bar * 8 + static_cast<int>(b)));
            Synth::sweep(clap, Synth::Filter::Bandpass, 1800.0, 1400.0, 0.9);
            Synth::envelope(clap, 0.002, 0.045);
            song.mix(clap, beat(start + b), 0.22f);
        }
        for (int e = 0; e < 8; ++e) {
            SoundBuffer hat = Synth::noise(0.05, static_cast<std::uint32_t>(500 + bar * 8 + e));
            Synth::sweep(hat, Synth::Filter::Highpass, 7000.0, 7000.0, 0.7);
            Synth::envelope(hat, 0.001, e % 2 ? 0.018 : 0.01);
            song.mix(hat, beat(start + e * 0.5), e % 2 ? 0.09f : 0.04f);
        }
    }
    reverb(song, 0.22f);

    // Fold everything that rings past the loop end back onto its start: played in a loop, each pass
    // then begins with the previous pass's tail, exactly as it would sound continuously.
    const std::size_t n = SoundBuffer::indexOf(loop);
    SoundBuffer out(loop);
    auto& o = out.samples();
    const auto& s = song.samples();
    for (std::size_t i = 0; i < n; ++i) o[i] = s[i] + (n + i < s.size() ? s[n + i] : 0.0f);

    // Start the file at the gentlest upward zero crossing from 30 ms before the downbeat to 10 ms after
    // it (the quiet end of the last bar usually wins), so both ends sit next to zero and wrapping
    // round joins them smoothly. Turning a loop round keeps it seamless.
    std::size_t k = 0;
    float best = 1e9f;
    const std::size_t before = SoundBuffer::indexOf(0.03), after = SoundBuffer::indexOf(0.01);
    for (std::size_t j = n - before; j < n + after; ++j) {
        const float a = o[(j - 1) % n], b = o[j % n];
        if (a <= 0.0f && b > 0.0f && std::max(-a, b) < best) {
            best = std::max(-a, b);
            k = j % n;
        }
    }
    std::rotate(o.begin(), o.begin() + static_cast<std::ptrdiff_t>(k), o.end());
    out.normalize(-6.0);
    return out;
}

}  // namespace cascade::assetgen
